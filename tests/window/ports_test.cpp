// The port list's words and order, for both windows.
#include <gtest/gtest.h>

#include "window/PortEntries.h"

namespace {

using namespace kalix::window;
namespace session = kalix::session;

// The entries run Auto, the ports, then disconnect. Ports compare one character at a time without
// regard to case, so com10 stands before COM2: after the shared "com", '1' is less than '2', and
// the number 10 is not read as a whole.
TEST(PortEntries, AutoThenThePortsWithoutCaseCharacterByCharacterThenDisconnect) {
    session::PortList ports;
    for (const char* path : {"COM2", "com10", "", "COM1"}) {
        session::PortRecord record;
        record.path = path;
        ports.push_back(record);
    }
    std::vector<std::string> texts;
    for (const PortEntry& entry : PortEntries(ports)) texts.push_back(entry.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Auto", "COM1", "com10", "COM2", "disconnect"}));
    EXPECT_EQ(PortEntries({}).size(), 2u) << "no port: Auto and disconnect alone";
}

TEST(PortEntries, TheTwoWordsInAnyCaseAndEveryOtherTextAPort) {
    EXPECT_TRUE(std::holds_alternative<session::AutoPort>(PortChoiceOf("auto")));
    EXPECT_TRUE(std::holds_alternative<session::AutoPort>(PortChoiceOf("")));
    EXPECT_TRUE(std::holds_alternative<session::NoPort>(PortChoiceOf("DISCONNECT")));
    EXPECT_EQ(std::get<std::string>(PortChoiceOf("/dev/ttyUSB0")), "/dev/ttyUSB0");
    // The label and its reading must agree both ways: AutoText adds the port found after "Auto",
    // and PortChoiceOf must not take "Auto: COM3" for a port's path.
    EXPECT_EQ(AutoText(""), "Auto");
    EXPECT_EQ(AutoText("COM3"), "Auto: COM3");
    // What the entry reads once Auto has found a port is still Auto.
    EXPECT_TRUE(std::holds_alternative<session::AutoPort>(PortChoiceOf(AutoText("COM3"))));
}

}  // namespace
