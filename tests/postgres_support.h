#pragma once
// A private PostgreSQL cluster for the tests of one process (scripts/postgres-cluster.sh): started
// on first use in a temporary folder on a free loopback port, stopped when the process ends.
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "fleet/Engine.h"

namespace postgres_support {

class Cluster {
public:
    Cluster() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbx-pg-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        url_ = run("start");
        if (url_.empty()) throw std::runtime_error("the PostgreSQL cluster did not start (scripts/postgres-cluster.sh)");
    }
    ~Cluster() { run("stop"); }
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    const std::string& url() const { return url_; }
    // The server stopped at once, as in a crash; then started again on its port.
    void kill() { run("kill"); }
    void restart() { run("restart"); }

private:
    std::string run(const char* command) {
        std::string line = std::string(QBX_SOURCE_DIR) + "/scripts/postgres-cluster.sh " + command + " " + folder_.string();
        FILE* pipe = ::popen(line.c_str(), "r");
        if (!pipe) return "";
        std::string out;
        char buffer[256];
        while (::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    std::filesystem::path folder_;
    std::string url_;
};

// The process's cluster.
inline Cluster& cluster() {
    static Cluster instance;
    return instance;
}
inline const std::string& clusterUrl() { return cluster().url(); }

// A new, empty database in the process's cluster, for one test; its URL.
inline std::string freshDatabase() {
    static int made = 0;
    std::string name = "test_" + std::to_string(++made);
    fleet::openEngine(clusterUrl())->execute("CREATE DATABASE " + name);
    std::string url = clusterUrl();
    return url.substr(0, url.rfind('/') + 1) + name;
}

}  // namespace postgres_support
