#pragma once
// Checks of the IGES files the program writes: the record structure, and the surfaces read back
// with the system's IGES reader.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formats/iges_reader.h"
#include "nurbs/nurbs_surf.h"
#include "support/capture_output.h"

namespace apptest {

// Empty when the text is made of 80-column records with the sections S, G, D, P, T in this
// order, exactly 2 x entities D records, and a T record whose counts equal the section line
// counts; else what is wrong.
inline std::string igesStructureProblem(const std::string &text, int entities)
{
    std::istringstream in(text);
    const std::string order = "SGDPT";
    int counts[5] = {0, 0, 0, 0, 0};
    std::size_t section = 0;
    std::string last;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() != 80)
            return "record " + std::to_string(lineNumber) + " has " + std::to_string(line.size()) + " columns";
        const std::size_t at = order.find(line[72]);
        if (at == std::string::npos || at < section)
            return "record " + std::to_string(lineNumber) + " is out of section order";
        section = at;
        ++counts[at];
        if (std::stoi(line.substr(73)) != counts[at])
            return "record " + std::to_string(lineNumber) + " has a wrong sequence number";
        last = line;
    }
    if (counts[4] != 1)
        return "not one T record";
    if (counts[2] != 2 * entities)
        return std::to_string(counts[2]) + " D records for " + std::to_string(entities) + " entities";
    const char letters[4] = {'S', 'G', 'D', 'P'};
    for (int k = 0; k < 4; ++k) {
        const std::string field = last.substr(8 * k, 8);
        if (field[0] != letters[k] || std::stoi(field.substr(1)) != counts[k])
            return std::string("T record count of ") + letters[k] + " is " + field;
    }
    return std::string();
}

struct IgesReadBack {
    std::unique_ptr<IGES_VANTREL::IGESistream> reader;
    bool answer = false;
    std::vector<int> types;                           // of every directory entry, in file order
    std::vector<std::unique_ptr<CParametricGeometry>> geometry;  // the reader's, handed over
    std::vector<NurbsSurf *> surfaces;                // of the 128 entities, in file order
};

inline IgesReadBack readIges(const std::string &path)
{
    IgesReadBack r;
    r.reader.reset(new IGES_VANTREL::IGESistream());
    testsupport::captureStdout([&] { r.answer = r.reader->readFile(path.c_str()); });
    for (int i = 0; i < r.reader->directoryTable.size(); ++i) {
        IGES_VANTREL::CBasisIges *entry = r.reader->directoryTable[i];
        r.types.push_back(entry->type);
        CParametricGeometry *g = r.reader->nurbsOf(entry);
        if (g == nullptr)
            continue;
        r.geometry.emplace_back(g);
        if (entry->type == 128)
            if (NurbsSurf *s = dynamic_cast<NurbsSurf *>(g))
                r.surfaces.push_back(s);
    }
    return r;
}

// The P records (columns 1-64) of every entity, keyed by its directory pointer, joined per entity.
inline std::vector<std::string> parameterTexts(const std::string &text)
{
    std::vector<std::string> texts;
    std::istringstream in(text);
    int current = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 80 || line[72] != 'P')
            continue;
        const int pointer = std::stoi(line.substr(65, 7));
        if (pointer != current) {
            texts.push_back(std::string());
            current = pointer;
        }
        std::string data = line.substr(0, 64);
        data.erase(data.find_last_not_of(' ') + 1);
        texts.back() += data;
    }
    return texts;
}

}  // namespace apptest
