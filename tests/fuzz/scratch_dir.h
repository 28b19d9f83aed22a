// A folder of the fuzz run's own in which a loader reads its file, made empty for every
// input; the loaders read from the current directory, so the driver works inside it and
// returns to where it was.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz_files {

namespace fs = std::filesystem;

// Made at the first use, removed with everything in it when the process ends.
inline const fs::path &ScratchRoot()
{
    struct Root {
        fs::path path;
        Root()
        {
            std::string pattern = (fs::temp_directory_path() / "vr-fuzz-XXXXXX").string();
            if (!mkdtemp(pattern.data()))
                std::abort();
            path = pattern;
        }
        ~Root()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Root root;
    return root.path;
}

// Inside an emptied scratch folder for as long as it lives.
class InScratch {
public:
    InScratch() : back_(fs::current_path())
    {
        for (const fs::directory_entry &e : fs::directory_iterator(ScratchRoot()))
            fs::remove_all(e.path());
        fs::current_path(ScratchRoot());
    }
    ~InScratch() { fs::current_path(back_); }
    InScratch(const InScratch &) = delete;
    InScratch &operator=(const InScratch &) = delete;

private:
    fs::path back_;
};

inline void Put(const std::string &name, const uint8_t *data, size_t size)
{
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(data),
                                                static_cast<std::streamsize>(size));
}

inline std::vector<uint8_t> Get(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(fs::current_path()))
        names.push_back(e.path().filename().string());
    return names;
}

}  // namespace fuzz_files
