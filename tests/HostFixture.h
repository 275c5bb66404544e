#pragma once
// A loaded component in a fresh in-memory host, with every item registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "shell/ComponentClasses.h"

namespace testing_support {

using namespace QBXHartComps;

class HostFixture : public ::testing::Test {
protected:
    HostFixture() {
        host.load(make<IDDDataModel, shell::DDDataModel>());
        host.initAll();
        host.clearCalls();
    }

    // The members of the recorded calls, in order.
    std::vector<std::string> members() const {
        std::vector<std::string> out;
        for (const auto& c : host.calls()) out.push_back(c.member);
        return out;
    }
    long countOf(const std::string& member) const {
        return std::count_if(host.calls().begin(), host.calls().end(),
                             [&](const memory::Call& c) { return c.member == member; });
    }

    memory::Host host;
};

}  // namespace testing_support
