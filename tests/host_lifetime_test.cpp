// The in-memory host lets go of everything when it ends, even where its objects point at each other.
#include <gtest/gtest.h>

#include <memory>

#include "hostlib/MemoryHost.h"
#include "shell/ComponentClasses.h"

namespace {

using namespace QBXHartComps;

TEST(HostLifetime, NothingOutlivesTheHostWhenValuesHoldItsOwnObjects) {
    std::weak_ptr<memory::HostState> state;
    {
        memory::Host host;
        host.load(make<IDDDataModel, shell::DDDataModel>());
        host.initAll();
        host.compute("variable_array_index");
        host.runMethod("post_edit_V7H1");
        // A value that is the variable itself, and one that is another registered item.
        host.setValue("tag", Variant(Ptr<IUnknown>(host.item("tag").get())));
        host.setValue("message", Variant(Ptr<IUnknown>(host.item("root_menu").get())));
        state = host.state().weak_from_this();
        ASSERT_FALSE(state.expired());
    }
    EXPECT_TRUE(state.expired());
}

}  // namespace
