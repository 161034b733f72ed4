// rar_bench: speed of the RAR 2.0 reader against unar and against libdeflate on the same
// bytes.
//
//   rar_bench [MEGABYTES] [corpus|real|mixed|text|binary]
//
// The default corpus is real files of this machine (text from /usr/include and
// /usr/share/perl, programs from /usr/bin), half the megabytes (default 60), and generated
// members of 5 MiB for the rest (three of five text-like, the others binary); real is the
// real files alone; mixed, text and binary are generated members only.
//
// Builds the archive in memory with our writer, then times, each the best of seven runs (unar: three):
// - RarGetAll: every member in one walk (what attaching an archive does);
// - RarGet: every member by name, one call each;
// - libdeflate: each member as a raw deflate stream (level 6) decompressed into a new block,
//   with and without libdeflate's CRC-32 of the output (our reader checks one);
// - unar extracting the archive written to /dev/shm (a process, writing files).
// Not a test: figures only. Build it optimised: scripts/bench.sh rar.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifdef QYX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

#include "codecs/rar/RarReader.h"
#include "tools/rar/RarWriter.h"

namespace
{

typedef std::vector<uint8_t> Bytes;

// Each figure is the best of this many runs (the machine may be busy with other work).
const int32_t Runs = 7;

// Keeps results that nothing else reads from being optimised away.
volatile uint32_t s_sink = 0;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Bytes MakeText(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (int32_t i = 0; i < 5000; ++i)
    {
        std::string word;
        int32_t length = 2 + static_cast<int32_t>(random() % 10);
        for (int32_t c = 0; c < length; ++c)
            word += static_cast<char>('a' + random() % 26);
        words.push_back(word);
    }
    Bytes text;
    text.reserve(size + 64);
    size_t line = 0;
    while (text.size() < size)
    {
        double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        const std::string& word = words[static_cast<size_t>(std::pow(u, 3.0) * words.size()) % words.size()];
        text.insert(text.end(), word.begin(), word.end());
        if (random() % 12 == 0)
            text.push_back(random() % 2 ? '.' : ',');
        if (text.size() - line > 72)
        {
            text.push_back('\n');
            line = text.size();
        }
        else
        {
            text.push_back(' ');
        }
    }
    text.resize(size);
    return text;
}

Bytes MakeBinary(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes data;
    data.reserve(size + 8192);
    float x = 0.0f;
    while (data.size() < size)
    {
        uint32_t kind = random() % 8;
        if (kind < 4)
        {
            // Mesh-like records.
            for (int32_t i = 0; i < 128; ++i)
            {
                x += static_cast<float>(random() % 64) * 0.01f;
                const float values[4] = {x, x * 0.5f, static_cast<float>(i & 15), 1.0f};
                const uint8_t* raw = reinterpret_cast<const uint8_t*>(values);
                data.insert(data.end(), raw, raw + sizeof(values));
            }
        }
        else if (kind == 4)
        {
            data.insert(data.end(), 256 + random() % 4096, 0);
        }
        else if (kind == 5)
        {
            for (int32_t i = 0; i < 1024; ++i)
                data.push_back(static_cast<uint8_t>(random()));
        }
        else if (data.size() > 65536)
        {
            size_t length = 256 + random() % 4096;
            size_t from = data.size() - 1 - random() % std::min<size_t>(data.size() - length, 900000);
            from -= length;
            for (size_t i = 0; i < length; ++i)
                data.push_back(data[from + i]);
        }
    }
    data.resize(size);
    return data;
}

#ifndef _WIN32
int Run(const std::string& command)
{
    return std::system(command.c_str());
}
#endif

struct Member
{
    std::string name;
    Bytes data;
};

bool ReadWhole(const std::filesystem::path& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Files under the roots, in name order, whose names end in one of the suffixes (any name when
// there are none), until budget bytes; each file between 4 KiB and 4 MiB.
void AddRealFiles(std::vector<Member>& members, const std::vector<std::string>& roots,
                  const std::vector<std::string>& suffixes, const std::string& prefix, size_t budget)
{
    std::vector<std::filesystem::path> paths;
    for (const std::string& root : roots)
    {
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        {
            if (!it->is_regular_file(error) || it->is_symlink(error))
                continue;
            std::string name = it->path().filename().string();
            bool fits = suffixes.empty();
            for (const std::string& suffix : suffixes)
                fits = fits || (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
            uintmax_t size = it->file_size(error);
            if (fits && !error && size >= 4096 && size <= 4 * 1024 * 1024)
                paths.push_back(it->path());
        }
    }
    std::sort(paths.begin(), paths.end());
    size_t taken = 0;
    for (const std::filesystem::path& path : paths)
    {
        if (taken >= budget)
            break;
        Member member;
        if (!ReadWhole(path, member.data))
            continue;
        std::string relative = path.relative_path().string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        member.name = prefix + "\\" + relative;
        taken += member.data.size();
        members.push_back(std::move(member));
    }
}

}

int main(int argc, char** argv)
{
    size_t megabytes = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 60;
    if (megabytes < 1)
        megabytes = 1;
    std::string mix = argc > 2 ? argv[2] : "corpus";
    const size_t memberSize = 5 * 1024 * 1024;
    size_t budget = megabytes * 1024 * 1024;

    std::vector<Member> members;
    if (mix == "corpus" || mix == "real")
    {
        size_t share = mix == "real" ? budget / 2 : budget / 4;
        AddRealFiles(members, {"/usr/include", "/usr/share/perl"}, {".h", ".pm", ".pod", ".pl"}, "text", share);
        AddRealFiles(members, {"/usr/bin"}, {}, "bin", share);
        size_t real = 0;
        for (const Member& member : members)
            real += member.data.size();
        std::printf("Real files: %zu, %.1f MB\n", members.size(), real / 1e6);
        budget = budget > real && mix != "real" ? budget - real : 0;
    }
    size_t generated = (budget + memberSize - 1) / memberSize;
    for (size_t i = 0; i < generated; ++i)
    {
        bool text = mix == "text" || (mix != "binary" && i % 5 < 3);
        Member member;
        member.data = text ? MakeText(memberSize, static_cast<uint32_t>(i + 1)) : MakeBinary(memberSize, static_cast<uint32_t>(i + 1));
        member.name = std::string(text ? "text\\part" : "data\\part") + std::to_string(i) + (text ? ".txt" : ".bin");
        members.push_back(std::move(member));
    }
    std::printf("Members: %zu (%zu generated, 5 MiB each)\n", members.size(), generated);

    QyxTools::RarWriter writer(false);
    uint64_t total = 0;
    for (const Member& member : members)
    {
        total += member.data.size();
        writer.AddFile(member.name, member.data);
    }
    auto start = std::chrono::steady_clock::now();
    // QYX_BENCH_ARCHIVE=PATH keeps the archive between runs (made when missing).
    Bytes archive;
    const char* kept = std::getenv("QYX_BENCH_ARCHIVE");
    if (!kept || !ReadWhole(kept, archive))
    {
        archive = writer.Write();
        if (kept)
            std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }
    double packTime = Seconds(start);
    std::printf("Archive: %.1f MB unpacked, %.1f MB packed (%.1f%%), written in %.1f s (%.1f MB/s)\n", total / 1e6,
                archive.size() / 1e6, 100.0 * archive.size() / total, packTime, total / 1e6 / packTime);

#ifdef QYX_HAVE_LIBDEFLATE
    // The reference: the same members as raw deflate streams.
    std::vector<Bytes> streams;
    size_t deflated = 0;
    {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
        for (const Member& member : members)
        {
            Bytes stream(libdeflate_deflate_compress_bound(compressor, member.data.size()));
            stream.resize(libdeflate_deflate_compress(compressor, member.data.data(), member.data.size(), stream.data(),
                                                      stream.size()));
            deflated += stream.size();
            streams.push_back(std::move(stream));
        }
        libdeflate_free_compressor(compressor);
    }
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    // Each member into a new block, as our reader gives it; withCrc adds the check ours makes.
    auto inflateAll = [&](bool withCrc) -> bool
    {
        uint32_t crcs = 0;
        for (size_t i = 0; i < members.size(); ++i)
        {
            size_t size = members[i].data.size();
            uint8_t* data = new uint8_t[size > 0 ? size : 1];
            size_t produced = 0;
            if (libdeflate_deflate_decompress(decompressor, streams[i].data(), streams[i].size(), data, size, &produced)
                    != LIBDEFLATE_SUCCESS || produced != size)
            {
                std::fprintf(stderr, "rar_bench: libdeflate failed on %s\n", members[i].name.c_str());
                delete[] data;
                return false;
            }
            if (withCrc)
                crcs ^= libdeflate_crc32(0, data, size);
            delete[] data;
        }
        s_sink = crcs;
        return true;
    };
#endif

    // Our reader, in one walk (what attaching an archive does).
    struct Check
    {
        const std::vector<Member>* members;
        bool compare;
        bool wrong;
        int32_t seen;
    } check = {&members, true, false, 0};
    auto handler = [](void* context, int32_t index, uint8_t* data, uint32_t size)
    {
        Check* c = static_cast<Check*>(context);
        const Bytes& original = (*c->members)[static_cast<size_t>(index)].data;
        if (!data || size != original.size() || (c->compare && !std::equal(original.begin(), original.end(), data)))
            c->wrong = true;
        ++c->seen;
        Qyx::RarFreeData(data);
    };
    std::vector<uint8_t> wanted(members.size(), 1);
    auto getAll = [&](bool compare) -> bool
    {
        check.compare = compare;
        check.seen = 0;
        Qyx::RarMemoryArchive memory = {archive.data(), static_cast<uint32_t>(archive.size()), 0};
        Qyx::RarGetAll(&memory, "", wanted.data(), static_cast<int32_t>(wanted.size()), handler, &check);
        return !check.wrong && check.seen == static_cast<int32_t>(members.size());
    };
    // Our reader, one call per member.
    auto getEach = [&]() -> bool
    {
        for (size_t i = 0; i < members.size(); ++i)
        {
            Qyx::RarMemoryArchive memory = {archive.data(), static_cast<uint32_t>(archive.size()), 0};
            uint8_t* data = nullptr;
            uint32_t size = 0;
            if (Qyx::RarGet(&data, &size, members[i].name.c_str(), &memory, "") != 1 || size != members[i].data.size())
            {
                std::fprintf(stderr, "rar_bench: %s did not extract\n", members[i].name.c_str());
                return false;
            }
            Qyx::RarFreeData(data);
        }
        return true;
    };

    // QYX_BENCH_PROFILE=N: only RarGetAll, N times, for a profiler.
    if (const char* profile = std::getenv("QYX_BENCH_PROFILE"))
    {
        double profileBest = 1e30;
        for (int32_t run = 0; run < std::atoi(profile); ++run)
        {
            start = std::chrono::steady_clock::now();
            getAll(false);
            profileBest = std::min(profileBest, Seconds(start));
        }
        std::printf("RarGetAll:  %.4f s\n", profileBest);
        return 0;
    }

    // The measurements take turns, so that a busy machine slows them alike.
    double allBest = 1e30;
    double best = 1e30;
    double deflateBest[2] = {1e30, 1e30};
    for (int32_t run = 0; run < Runs; ++run)
    {
        start = std::chrono::steady_clock::now();
        if (!getAll(run == 0))
        {
            std::fprintf(stderr, "rar_bench: RarGetAll came out wrong\n");
            return 1;
        }
        allBest = std::min(allBest, Seconds(start));
        start = std::chrono::steady_clock::now();
        if (!getEach())
            return 1;
        best = std::min(best, Seconds(start));
#ifdef QYX_HAVE_LIBDEFLATE
        for (int32_t withCrc = 0; withCrc < 2; ++withCrc)
        {
            start = std::chrono::steady_clock::now();
            if (!inflateAll(withCrc != 0))
                return 1;
            deflateBest[withCrc] = std::min(deflateBest[withCrc], Seconds(start));
        }
#endif
    }
    std::printf("RarGetAll:  %.3f s, %.1f MB/s of output\n", allBest, total / 1e6 / allBest);
    std::printf("RarGet:     %.3f s, %.1f MB/s of output\n", best, total / 1e6 / best);
#ifdef QYX_HAVE_LIBDEFLATE
    libdeflate_free_decompressor(decompressor);
    std::printf("libdeflate: %.3f s, %.1f MB/s of output (deflate level 6: %.1f MB, %.1f%%)\n", deflateBest[0],
                total / 1e6 / deflateBest[0], deflated / 1e6, 100.0 * deflated / total);
    std::printf("libdeflate + CRC-32: %.3f s, %.1f MB/s of output\n", deflateBest[1], total / 1e6 / deflateBest[1]);
    std::printf("RarGetAll takes %.2f times libdeflate's time (%.2f times with its CRC-32)\n", allBest / deflateBest[0],
                allBest / deflateBest[1]);
#else
    (void)deflateBest;
    std::printf("libdeflate: not built in, no comparison\n");
#endif

#ifdef _WIN32
    std::printf("unar: not timed in the Windows build\n");
#else
    if (Run("unar -v > /dev/null 2>&1") != 0)
    {
        std::printf("unar: not installed, no comparison\n");
        return 0;
    }
    const std::string folder = "/dev/shm/qyxrar-bench-" + std::to_string(static_cast<long>(getpid()));
    Run("rm -rf " + folder + " && mkdir -p " + folder);
    {
        std::ofstream out(folder + "/bench.rar", std::ios::binary);
        out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    }
    double unarBest = 1e30;
    for (int32_t run = 0; run < 3; ++run)
    {
        Run("rm -rf " + folder + "/out");
        start = std::chrono::steady_clock::now();
        int status = Run("unar -q -f -D -o " + folder + "/out " + folder + "/bench.rar > /dev/null 2>&1");
        double seconds = Seconds(start);
        if (status != 0)
        {
            std::fprintf(stderr, "rar_bench: unar failed on the archive\n");
            Run("rm -rf " + folder);
            return 1;
        }
        unarBest = std::min(unarBest, seconds);
    }
    Run("rm -rf " + folder);
    std::printf("unar:       %.3f s, %.1f MB/s of output (to %s)\n", unarBest, total / 1e6 / unarBest, folder.c_str());
    std::printf("RarGetAll is %.2f times as fast as unar (RarGet %.2f times)\n", unarBest / allBest, unarBest / best);
#endif
    return 0;
}
