// Builds a title image file (marker FDh, segment, offset, length, then the
// video memory image) from a readable picture source:
//
//   key X HH      the letter X stands for the attribute byte HH (hex); the
//                 first key is also the colour of cells the map leaves out
//   picture       the 25 rows of glyphs follow, one per line (UTF-8, the PC
//                 character set's glyphs); short rows are padded with blanks
//   colours       the 25 rows of the colour map follow, a key letter per cell
//
// Lines starting with '#' outside the two blocks are comments.
//
// Usage: make_title SOURCE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/ScreenText.h"

namespace {

int Fail(const std::string& source, int line, const std::string& why) {
    std::cerr << source << ':' << line << ": " << why << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_title SOURCE OUTPUT\n";
        return 2;
    }
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << "make_title: cannot read " << source << '\n';
        return 1;
    }
    std::map<char, uint8_t> keys;
    char firstKey = 0;
    std::vector<std::vector<uint8_t>> picture, colours;
    std::vector<std::string> colourRows;
    enum { Header, Picture, Colours } block = Header;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (block == Header || (block == Picture && picture.size() == ScreenRows) ||
            (block == Colours && colourRows.size() == ScreenRows)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "key") {
                std::string letter, hex;
                words >> letter >> hex;
                if (letter.size() != 1 || hex.size() != 2)
                    return Fail(source, number, "expected: key X HH");
                keys[letter[0]] = static_cast<uint8_t>(std::stoul(hex, nullptr, 16));
                if (!firstKey) firstKey = letter[0];
            } else if (word == "picture") {
                block = Picture;
            } else if (word == "colours") {
                block = Colours;
            } else {
                return Fail(source, number, "not understood: " + line);
            }
            continue;
        }
        if (block == Picture) {
            std::string bad;
            auto codes = TextToCodes(line, bad);
            if (!codes) return Fail(source, number, "no PC character for \"" + bad + "\"");
            if (codes->size() > ScreenColumns)
                return Fail(source, number, "row longer than 80 glyphs");
            codes->resize(ScreenColumns, 0x20);
            picture.push_back(*codes);
        } else {
            if (line.size() > ScreenColumns)
                return Fail(source, number, "colour row longer than 80");
            for (char c : line)
                if (!keys.count(c))
                    return Fail(source, number, std::string("no key for '") + c + "'");
            colourRows.push_back(line);
        }
    }
    if (picture.size() != ScreenRows) return Fail(source, 0, "the picture needs 25 rows");
    if (!firstKey) return Fail(source, 0, "no colour keys");

    std::vector<uint8_t> file = {0xFD,
                                 0x00,
                                 0xB8,
                                 0x00,
                                 0x00,
                                 static_cast<uint8_t>(ScreenBytes & 0xFF),
                                 static_cast<uint8_t>(ScreenBytes >> 8)};
    for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
            char key = firstKey;
            if (row < static_cast<int>(colourRows.size()) &&
                column < static_cast<int>(colourRows[row].size()))
                key = colourRows[row][column];
            file.push_back(picture[row][column]);
            file.push_back(keys[key]);
        }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    if (!out) {
        std::cerr << "make_title: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
