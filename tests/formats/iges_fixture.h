#pragma once
// Small IGES files for the reader tests, built record by record.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace igesfixture {

// One record: data padded to 72 columns, the letter and the sequence number.
inline std::string record(const std::string &data, char letter, int seq)
{
    char tail[16];
    std::snprintf(tail, sizeof(tail), "%c%7i", letter, seq);
    std::string text = data.substr(0, 72);
    text.resize(72, ' ');
    return text + tail;
}

struct Entity {
    int type;
    std::string parameters;  // the whole text, type first, ending with ';'
    int form = 0;
    int transformation = 0;  // directory number of a 124 entity, 0 for none
};

// The global section of the writer (unit flag 2, "mm").
inline std::vector<std::string> standardGlobal()
{
    return {"1H,,1H;,4HTest,8Htest.igs,4HTest,4HV1.0,", "32,38,6,308,15,4HTest,1.0,2,2HMM,1,1.0,",
            "15H20260101.120000,1E-6,0.0,6HAuthor,3HOrg,11,0,,;"};
}

// A whole file: S record, the G data lines, the directory and parameter sections of the
// entities (P text split into records of at most 64 columns at ','), the T record.
class Builder {
public:
    std::vector<std::string> start{"Reader test file"};
    std::vector<std::string> global = standardGlobal();
    std::vector<Entity> entities;

    int add(const Entity &e)
    {
        entities.push_back(e);
        return static_cast<int>(2 * entities.size() - 1);
    }

    std::vector<std::string> records() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < start.size(); ++i)
            out.push_back(record(start[i], 'S', int(i) + 1));
        for (std::size_t i = 0; i < global.size(); ++i)
            out.push_back(record(global[i], 'G', int(i) + 1));
        std::vector<std::string> p;
        std::vector<std::string> d;
        for (std::size_t k = 0; k < entities.size(); ++k) {
            const Entity &e = entities[k];
            const int number = int(2 * k + 1);
            const int first = int(p.size()) + 1;
            const std::string &text = e.parameters;
            std::size_t pos = 0;
            while (pos < text.size()) {
                std::size_t end = std::min(text.size(), pos + 64);
                if (end < text.size()) {
                    const std::size_t comma = text.rfind(',', end - 1);
                    if (comma != std::string::npos && comma >= pos)
                        end = comma + 1;
                }
                char back[16];
                std::snprintf(back, sizeof(back), " %7i", number);
                std::string data = text.substr(pos, end - pos);
                data.resize(64, ' ');
                p.push_back(record(data + back, 'P', int(p.size()) + 1));
                pos = end;
            }
            char field[80];
            std::snprintf(field, sizeof(field), "%8i%8i%8s%8s%8s%8s%8i%8s%8s", e.type, first, "", "", "", "",
                          e.transformation, "", "");
            d.push_back(record(field, 'D', int(d.size()) + 1));
            std::snprintf(field, sizeof(field), "%8i%8s%8s%8i%8i", e.type, "", "", int(p.size()) - first + 1, e.form);
            d.push_back(record(field, 'D', int(d.size()) + 1));
        }
        out.insert(out.end(), d.begin(), d.end());
        out.insert(out.end(), p.begin(), p.end());
        char t[64];
        std::snprintf(t, sizeof(t), "S%7iG%7iD%7iP%7i", int(start.size()), int(global.size()), int(d.size()),
                      int(p.size()));
        out.push_back(record(t, 'T', 1));
        return out;
    }

    std::string text(const char *lineEnd = "\n") const
    {
        std::string all;
        for (const std::string &r : records())
            all += r + lineEnd;
        return all;
    }
};

inline void writeText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace igesfixture
