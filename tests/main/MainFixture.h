#pragma once

#include "library/MediaLibrary.h"
#include "main/MainPlugins.h"
#include "main/MainUnit.h"
#include "platform/widgets/ImagePanel.h"
#include "platform/widgets/PictureButton.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

// A media library that records what the window asks of it.
class FakeLibrary : public MediaLibrary {
public:
    QWidget* view() override { return nullptr; }
    void FillFolderList() override { calls << QStringLiteral("FillFolderList"); }
    void ClearView() override { calls << QStringLiteral("ClearView"); }
    void ShowFolderFiles() override { calls << QStringLiteral("ShowFolderFiles"); }
    void RefreshView() override { calls << QStringLiteral("RefreshView"); }
    void SelectBrowseKind(Mode kind) override {
        calls << QStringLiteral("SelectBrowseKind %1").arg(int(kind));
    }
    void AppendViewItem(const QString& pictureFile, const QString& caption) override {
        items << pictureFile + u'|' + caption;
    }
    void ScrollViewToBottom() override { ++scrolls; }
    bool ShowsFolderOf(const QString& file) override {
        calls << QStringLiteral("ShowsFolderOf ") + file;
        return showsFolder;
    }
    void PictureWritten(const QString& pictureFile) override {
        calls << QStringLiteral("PictureWritten ") + pictureFile;
    }

    QStringList calls;
    QStringList items; // "picture|caption"
    int scrolls = 0;
    bool showsFolder = true;
};

// Receives the addresses the window hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A program folder of its own for every test (skin and help from the build, language files
// copied so tests may add some), Capture.ini in a folder of its own with the storage root in
// the test's folder, and the window made with the simulated devices.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds "[section]\nkey=value" lines to the Capture.ini written before the window is made.
    void configure(const QString& section, const QString& key, const QString& value);
    // Fixes the global paths to the test's folders and writes Capture.ini (create does it).
    void writeConfig();
    // Makes and shows the window; library is the fake library unless withLibrary is false.
    TfrmMain& create(bool withLibrary = true);
    // Waits until the engine previews / records (it announces them with events).
    bool waitPreviewing();
    QString iniValue(const QString& section, const QString& key) const;

    QTemporaryDir root;
    QString programFolder, configFolder, storage;
    MainPlugins plugins;
    FakeLibrary* library = nullptr;
    std::unique_ptr<TfrmMain> window;
    QList<QPair<QString, QPair<QString, QString>>> extraConfig;
};

// Duration of a media file as GStreamer's discoverer reads it, in milliseconds; -1 when it
// cannot read the file.
qint64 discoverDurationMs(const QString& file);
