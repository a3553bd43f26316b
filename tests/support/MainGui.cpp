#include "TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    kavoriPrepareTestEnvironment(&argc, &argv);
    int result = 0;
    {
        // Gone, with everything it owns, before what is left alive is looked at.
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return kavoriFinishTestEnvironment(result);
}
