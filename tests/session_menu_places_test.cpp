// Labels that several variables share are told apart in a list by where each is found: its menu
// and its place there. The four "SERVICE DATA" of SERVICES are the case users meet.
#include <gtest/gtest.h>

#include "HostFixture.h"
#include "session/MenuPlaces.h"

namespace {

using session::distinctLabels;
using session::menuPlaces;

class MenuPlacesTest : public testing_support::HostFixture {};

TEST_F(MenuPlacesTest, AVariableIsPlacedUnderTheFirstMenuThatListsIt) {
    const auto places = menuPlaces(host);
    // SERVICES is reached from root_menu through matrix_parameters; offline_root_menu lists it again.
    ASSERT_TRUE(places.contains("minimum_sn"));
    EXPECT_EQ(places.at("minimum_sn").menu, "SERVICES");
    EXPECT_EQ(places.at("minimum_sn").entry, 7);
    EXPECT_EQ(places.at("service_index").entry, 1);
    EXPECT_FALSE(places.contains("variable_array_index"));  // no menu lists it
}

TEST_F(MenuPlacesTest, SharedLabelsNameTheirMenuAndPlaceOthersStayAsTheyAre) {
    const auto labels = distinctLabels(host,
                                       {{"tank_status", "SERVICE DATA"},
                                        {"minimum_sn", "SERVICE DATA"},
                                        {"level_damping", "OUTPUT DAMPING"},
                                        {"variable_array_index", "X"},
                                        {"format_table_index", "X"}},
                                       "de");
    EXPECT_EQ(labels.at("tank_status"), "SERVICE DATA (SERVICE, entry 6)");
    EXPECT_EQ(labels.at("minimum_sn"), "SERVICE DATA (SERVICE, entry 7)");
    EXPECT_EQ(labels.at("level_damping"), "OUTPUT DAMPING");
    // Where no menu lists the variables, their names tell them apart.
    EXPECT_EQ(labels.at("variable_array_index"), "X (variable_array_index)");
    EXPECT_EQ(labels.at("format_table_index"), "X (format_table_index)");
}

}  // namespace
