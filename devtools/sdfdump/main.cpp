// sdfdump: prints the chunk tree of an SDF file (side files, projects, chains,
// models) for people debugging them. Not installed.
//
//   sdfdump FILE

#include "devtools/sdfdump/sdf_dump.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: sdfdump FILE\n");
        return 2;
    }
    return DumpSdfFile(argv[1], stdout, stderr);
}
