#pragma once

#include "core/Globals.h"
#include "dialogs/DialogSeams.h"
#include "dialogs/DialogServices.h"
#include "dialogs/setting/SettingCodecPage.h"
#include "dialogs/setting/SettingOverlayPage.h"
#include "dialogs/setting/SettingShotFramePage.h"
#include "dialogs/setting/SettingVideoEffectPage.h"

#include <QDialog>
#include <QMap>
#include <array>
#include <functional>
#include <optional>

class CaptureEngine;
class QPushButton;
class QTabWidget;
class QWidget;

// The settings dialog: how recordings are encoded (Codec), how snapshots are taken and
// named (Shot Frame), the text and picture stamped onto the video (Overlay) and the video
// effects (Video Effect). The frame that holds the pages (dialogs/setting/): each page is
// filled from the engine and the global record and written back on its own. Apply writes
// the active page, OK the pages changed since they were last applied. A value a page cannot
// take (a field that is not a number in its range) stops that page with a message and keeps
// the dialog open. UI thread.
class TfrmSetting : public QDialog, public SettingDialogSeam {
    Q_OBJECT
public:
    // overlayChanged runs after the picture overlay of the global record changed (Browse,
    // Apply of the Overlay page), so the window draws it from the next frame on.
    TfrmSetting(CaptureEngine& grabber, TGlobalVars& vars, std::function<void()> overlayChanged,
                QWidget* parent = nullptr);
    ~TfrmSetting() override;

    // The four pages and the hidden one (TabSheet1, which the Shot Frame page holds).
    static constexpr int PageCount = 5;

    DialogServices services = DialogServices::desktop();
    // Opens the Windows Media dialog (btnASFSetting); the program's opens TfrmASFSetting.
    SettingCodecPage::OpenASFSetting openASFSetting;
    // Edits the properties of an encoder factory (the codec Setting... buttons); returns
    // the values to keep, or nothing when cancelled.
    SettingCodecPage::EditEncoderProperties editEncoderProperties;

    QTabWidget* pageSetting = nullptr;
    SettingCodecPage* tabCodec = nullptr;
    SettingShotFramePage* tabShotFrame = nullptr;
    SettingOverlayPage* tabOverlay = nullptr;
    SettingVideoEffectPage* tabVideoEffect = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnApply = nullptr;

    bool changed(int page) const { return FChanged[page]; }

    void LoadCaptions();
    void LoadSettings() override;
    bool execute() override;
    void ApplyChangedPages() override;
    // Writes one page to the engine and the global record; false (with the reason in
    // *error) when a field of it cannot be applied, and then nothing of it is applied.
    bool ApplyPage(int index, QString* error = nullptr);
    void UpdateApplyButton();
    // Whether ApplyPage would take the page; the reason in *error when not.
    bool CheckPage(int index, QString* error = nullptr) const;

    void btnApplyClick();

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    // The page on the tab at index; null for the hidden page, whose choice goes with the
    // Shot Frame page.
    SettingPage* Page(int index) const;
    void Changed(int page);

    CaptureEngine& m_grabber;
    std::array<SettingPage*, PageCount> m_pages{};
    std::array<bool, PageCount> FChanged{};
    bool FLoading = false;
};
