// Build tool: turns the readable modem list (data/modems.txt) into the binary VR.MDM.
//   make_modem_db SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>

#include "config/modem_database.h"

int main(int argc, char **argv)
{
    // Exits with 2 for wrong usage and 1 for any read, parse or write error.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_modem_db SOURCE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_modem_db: cannot open %s\n", argv[1]);
        return 1;
    }
    // The source file is read whole into one string for the parser.
    std::stringstream text;
    text << in.rdbuf();
    std::vector<ModemEntry> entries;
    std::string error;
    // On a parse error the output is never opened, so an existing output file is left as it was.
    if (ParseModemSource(text.str(), entries, error) != 0) {
        std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    // Entries are written back to back, in the order the parser returned them.
    for (const ModemEntry &e : entries) {
        const std::vector<uint8_t> bytes = EncodeModemEntry(e);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The stream is closed before it is checked, so an error while flushing, or an output that
    // could not be opened, is reported.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_modem_db: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
