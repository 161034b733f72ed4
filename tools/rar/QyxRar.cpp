// qyxrar: packs files into a RAR 2.0 archive.
//
//   qyxrar ARCHIVE [-s] ITEM...
//
// Items, taken in order; an option applies to the files after it:
//   NAME=PATH     the file PATH stored as NAME (folders separated by "/" or "\")
//   PATH          the file PATH stored under its own path
//   -d NAME       a directory entry
//   -m0           store the files that follow
//   -m1 ... -m5   compress them (5: the deepest match search; default 3)
//   -audio N      compress them as audio of N interleaved byte channels (1 to 4); -audio 0: LZ
//   -block BYTES  input bytes per set of Huffman tables
//   -s            make a solid archive (anywhere on the line)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/rar/RarWriter.h"

namespace
{

int Usage()
{
    std::fprintf(stderr,
                 "usage: qyxrar ARCHIVE [-s] [-m0|-m1..-m5] [-audio N] [-block BYTES] [-d NAME] NAME=PATH|PATH ...\n");
    return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    bool solid = false;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-s") == 0)
            solid = true;
    }

    QyxTools::RarWriter writer(solid);
    QyxTools::RarMemberOptions options;
    int files = 0;
    for (int i = 2; i < argc; ++i)
    {
        std::string item = argv[i];
        if (item == "-s")
            continue;
        if (item.size() == 3 && item[0] == '-' && item[1] == 'm' && item[2] >= '0' && item[2] <= '5')
        {
            options.stored = item[2] == '0';
            if (!options.stored)
                options.level = item[2] - '0';
            continue;
        }
        if ((item == "-audio" || item == "-block" || item == "-d") && i + 1 >= argc)
            return Usage();
        if (item == "-audio")
        {
            int channels = std::atoi(argv[++i]);
            if (channels < 0 || channels > 4)
                return Usage();
            options.audioChannels = channels;
            continue;
        }
        if (item == "-block")
        {
            long bytes = std::atol(argv[++i]);
            if (bytes <= 0)
                return Usage();
            options.blockSize = static_cast<uint32_t>(bytes);
            continue;
        }
        if (item == "-d")
        {
            writer.AddDirectory(argv[++i]);
            continue;
        }
        if (!item.empty() && item[0] == '-')
            return Usage();

        std::string name = item;
        std::string path = item;
        size_t equals = item.find('=');
        if (equals != std::string::npos)
        {
            name = item.substr(0, equals);
            path = item.substr(equals + 1);
        }
        std::vector<uint8_t> bytes;
        if (name.empty() || !ReadFile(path, bytes))
        {
            std::fprintf(stderr, "qyxrar: cannot read %s\n", path.c_str());
            return 1;
        }
        writer.AddFile(name, std::move(bytes), options);
        ++files;
    }

    std::vector<uint8_t> archive = writer.Write();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out)
    {
        std::fprintf(stderr, "qyxrar: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("qyxrar: %d files, %zu bytes\n", files, archive.size());
    return 0;
}
