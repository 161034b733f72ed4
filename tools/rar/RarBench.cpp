// rar_bench: speed of the RAR 2.0 reader against unar on one archive of our writer.
//
//   rar_bench [MEGABYTES] [mixed|text|binary]
//
// (default 60 MB of mixed members: three of five text-like, the others binary).
//
// Builds the archive in memory, extracts every member in-process with RarGet and prints the
// output rate; then writes the archive to /dev/shm, times unar extracting it there and
// prints unar's rate. Each figure is the best of three runs. Not a test: figures only.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "codecs/rar/RarReader.h"
#include "tools/rar/RarWriter.h"

namespace
{

typedef std::vector<uint8_t> Bytes;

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

}

int main(int argc, char** argv)
{
    size_t megabytes = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 60;
    if (megabytes < 1)
        megabytes = 1;
    std::string mix = argc > 2 ? argv[2] : "mixed";
    const size_t memberSize = 5 * 1024 * 1024;
    size_t members = (megabytes * 1024 * 1024 + memberSize - 1) / memberSize;

    std::printf("Building %zu members of 5 MiB (%s)...\n", members, mix.c_str());
    QyxTools::RarWriter writer(false);
    std::vector<std::string> names;
    std::vector<Bytes> originals;
    uint64_t total = 0;
    for (size_t i = 0; i < members; ++i)
    {
        bool text = mix == "text" || (mix != "binary" && i % 5 < 3);
        Bytes data = text ? MakeText(memberSize, static_cast<uint32_t>(i + 1)) : MakeBinary(memberSize, static_cast<uint32_t>(i + 1));
        std::string name = std::string(text ? "text\\part" : "data\\part") + std::to_string(i) + (text ? ".txt" : ".bin");
        total += data.size();
        names.push_back(name);
        writer.AddFile(name, data);
        originals.push_back(std::move(data));
    }
    auto start = std::chrono::steady_clock::now();
    Bytes archive = writer.Write();
    double packTime = Seconds(start);
    std::printf("Archive: %.1f MB unpacked, %.1f MB packed (%.1f%%), written in %.1f s (%.1f MB/s)\n", total / 1e6,
                archive.size() / 1e6, 100.0 * archive.size() / total, packTime, total / 1e6 / packTime);

    // Our reader, in-process.
    double best = 1e30;
    for (int32_t run = 0; run < 3; ++run)
    {
        start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < names.size(); ++i)
        {
            Qyx::RarMemoryArchive memory = {archive.data(), static_cast<uint32_t>(archive.size()), 0};
            uint8_t* data = nullptr;
            uint32_t size = 0;
            if (Qyx::RarGet(&data, &size, names[i].c_str(), &memory, "") != 1 || size != originals[i].size())
            {
                std::fprintf(stderr, "rar_bench: %s did not extract\n", names[i].c_str());
                return 1;
            }
            if (run == 0 && !std::equal(originals[i].begin(), originals[i].end(), data))
            {
                std::fprintf(stderr, "rar_bench: %s came out wrong\n", names[i].c_str());
                return 1;
            }
            Qyx::RarFreeData(data);
        }
        best = std::min(best, Seconds(start));
    }
    double ours = total / 1e6 / best;
    std::printf("RarGet:  %.3f s, %.1f MB/s of output\n", best, ours);

#ifdef _WIN32
    std::printf("unar: not timed in the Windows build\n");
#else
    if (Run("unar -v > /dev/null 2>&1") != 0)
    {
        std::printf("unar: not installed, no comparison\n");
        return 0;
    }
    const std::string folder = "/dev/shm/qyxrar-bench";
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
    double theirs = total / 1e6 / unarBest;
    std::printf("unar:    %.3f s, %.1f MB/s of output (to %s)\n", unarBest, theirs, folder.c_str());
    std::printf("RarGet is %.2f times as fast as unar\n", ours / theirs);
#endif
    return 0;
}
