#pragma once

#include "library/LibraryPrompts.h"
#include "library/MainLibrary.h"
#include "main/MainUnit.h"
#include "platform/widgets/ThumbnailView.h"
#include "support/SampleFiles.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Prompts that answer from a script and note what they were asked.
struct ScriptedPrompts {
    QStringList answers; // inputText and rename answers in order; "<cancel>" cancels
    bool confirmAnswer = true;
    QStringList asked;         // "input:<text>", "rename:<name>", "confirm:...", ...
    QStringList inputCaptions; // "<title>|<prompt>" of every input box
    QStringList messages;      // texts of message, error, warning and notify boxes

    LibraryPrompts prompts();
};

// A program folder, Capture.ini with the storage root in the test's folder, the trash and
// the thumbnail cache in the test's folder, and the window with the real media library.
class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    TfrmMain& create();
    ThumbnailView& view() { return *lib->imvViewer; }
    QStringList captions() const;
    // The names in the desktop trash.
    QStringList trashed() const;

    QTemporaryDir root;
    QString programFolder, configFolder, storage, dataHome, cacheHome;
    ScriptedPrompts script;
    MainLibrary* lib = nullptr;
    std::unique_ptr<TfrmMain> window;
};

// A short video (Motion JPEG in AVI) of the given length, made with GStreamer.
bool writeVideo(const QString& path, int frames = 10);
