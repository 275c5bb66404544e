#pragma once
// ddsim on a simulated HART loop behind a pseudo-terminal, for the tests of the serial transport.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ddsim_support.h"

namespace loop_support {

class LoopSimulator {
public:
    explicit LoopSimulator(std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {QBX_DDSIM_PATH, "--serial"};
        argv.insert(argv.end(), options.begin(), options.end());
        // dir_ is declared before child_, so the directory exists before the child writes into it.
        child_.emplace(argv, dir_ / "out", dir_ / "err");
        std::optional<std::string> line = ddsim_support::firstLine(dir_ / "out", *child_);
        const std::string prefix = "ddsim on the loop at ";
        if (!line || !line->starts_with(prefix)) {
            throw std::runtime_error("ddsim did not start: " + line.value_or("") + shell_support::readText(dir_ / "err"));
        }
        path_ = line->substr(prefix.size());
    }

    const std::string& path() const { return path_; }
    std::string url(const std::string& query = "") const { return "serial://" + path_ + query; }

private:
    shell_support::TempDir dir_;
    std::optional<ddsim_support::Child> child_;
    std::string path_;
};

}  // namespace loop_support
