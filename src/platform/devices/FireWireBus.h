#pragma once

#include <QList>
#include <QString>

// DV camcorders on the IEEE 1394 buses: nodes with an AV/C tape recorder (VCR) subunit.
struct FireWireCamcorder {
    quint64 guid = 0;
    int port = 0;
    int node = 0;
    QString name;
};

// Empty, without a message, on a machine without a FireWire bus or permission to open it.
QList<FireWireCamcorder> findFireWireCamcorders();
