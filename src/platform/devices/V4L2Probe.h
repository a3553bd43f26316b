#pragma once

#include <QString>

// What a V4L2 video node says about itself (VIDIOC_QUERYCAP), and which physical device
// (PCI or USB) it belongs to, so an audio source of the same card can be matched to it.
struct V4L2NodeInfo {
    bool valid = false;
    bool hasTuner = false;  // V4L2_CAP_TUNER on the node
    QString card;           // the driver's card name
    QString busInfo;        // e.g. "PCI:0000:01:00.0", "usb-0000:00:14.0-2"
    QString physicalDevice; // sysfs path of the card, empty when unknown
};

V4L2NodeInfo probeV4L2Node(const QString& devicePath);

// The sysfs path of the card (PCI function or USB device) an ALSA card number belongs to,
// empty when unknown. Two nodes of one card share it.
QString alsaCardPhysicalDevice(int cardNumber);
