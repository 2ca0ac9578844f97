// velmora: the command-line driver of the reverse-engineering pipeline.
#include <cstdio>
#include <cstring>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "0.0.0"
#endif

namespace {

void printUsage(std::FILE *out) {
    std::fprintf(out,
                 "Velmora %s\n"
                 "Usage: velmora <mesh file> <grid file> [output.igs]\n"
                 "  Reads a mesh (STL, POL, NASTRAN, VRML) and a \".grid\" poly-line network,\n"
                 "  fits a NURBS patch to every face, matches the seams and writes IGES.\n"
                 "  --help     show this text\n"
                 "  --version  show the version\n"
                 "The mesh road is not assembled yet: this build prints its usage and version.\n",
                 VELMORA_VERSION);
}

}  // namespace

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("velmora %s\n", VELMORA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
    }
    printUsage(stdout);
    return argc > 1 ? 2 : 0;
}
