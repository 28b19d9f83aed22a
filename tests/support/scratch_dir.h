// A scratch directory under /tmp, removed with everything in it when the object goes.
//
// A death test in the "threadsafe" style runs the whole test again in a child that ends with
// _exit, so nothing the child made is ever cleaned up by the child. While a ScratchDir lives it
// is named in VR_TEST_SCRATCH; a child makes its own directories inside it, and the parent's
// removal takes them along.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class ScratchDir {
public:
    explicit ScratchDir(const char *prefix)
    {
        const char *outer = std::getenv(Variable);
        std::string base = InDeathTestChild() && outer ? outer : "/tmp";
        std::string pattern = base + "/" + prefix + "XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
        if (outer)
            previous_ = outer;
        hadPrevious_ = outer != nullptr;
        if (!path_.empty() && !InDeathTestChild())
            setenv(Variable, path_.c_str(), 1);
    }
    ~ScratchDir()
    {
        if (InDeathTestChild())
            return;
        if (hadPrevious_)
            setenv(Variable, previous_.c_str(), 1);
        else
            unsetenv(Variable);
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    // "" when the directory could not be made.
    const std::string &Path() const { return path_; }

    static bool InDeathTestChild() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

private:
    static constexpr const char *Variable = "VR_TEST_SCRATCH";
    std::string path_, previous_;
    bool hadPrevious_ = false;
};
