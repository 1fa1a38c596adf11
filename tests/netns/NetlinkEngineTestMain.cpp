#include <QCoreApplication>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace qovane {
// Beside the route-table factory, which works in the namespace this prepares.
std::string enterPrivateNetwork();
} // namespace qovane

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The build lists the tests to register them: that must work for anyone and change nothing.
    if (!GTEST_FLAG_GET(list_tests)) {
        // Before the application object, which may start threads that would stay behind in the
        // machine's namespace.
        const std::string problem = qovane::enterPrivateNetwork();
        if (!problem.empty())
            std::cerr << "The route tests against the kernel will not run: " << problem << std::endl;
    }
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
