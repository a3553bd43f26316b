#include "TestEnvironment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gst/gst.h>

void kavoriPrepareTestEnvironment(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KAVORI_TEST_DEVICES", "1");
    // CI runs as root without a session; Qt and GStreamer want a private runtime folder.
    static QTemporaryDir runtimeDir(QDir::tempPath() + "/kavori-runtime-XXXXXX");
    if (runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    // Recordings note their files in the recovery journal under $XDG_STATE_HOME: a test's
    // journal stays out of the user's and out of every other test's.
    static QTemporaryDir stateDir(QDir::tempPath() + "/kavori-state-XXXXXX");
    if (stateDir.isValid())
        qputenv("XDG_STATE_HOME", stateDir.path().toLocal8Bit());
    gst_init(argc, argv);
}
