#pragma once

#include "platform/widgets/ThumbnailModel.h"

#include <QListView>
#include <QTimer>

class ThumbnailLoader;

// A grid of 80 x 60 thumbnails with the file name under each, as many columns as fit the
// width: white background, thumbnails on their own background colour with a black border,
// a soft shadow and a 2-pixel red frame around the selected ones. Several items can be
// selected; the selection is reported in the order the items were selected.
//
// Captions show at once; thumbnails come from a ThumbnailLoader off the UI thread, the
// painted (visible) items first, and an item whose picture cannot be read stays empty.
// The right button never changes the selection by itself: the owner decides on release
// (rightButtonReleased). UI thread.
class ThumbnailView : public QListView {
    Q_OBJECT
public:
    static constexpr QSize kThumbSize{80, 60};

    explicit ThumbnailView(QWidget* parent = nullptr);
    ~ThumbnailView() override;

    // Removes every item; the next fill shows from the top.
    void clear();
    // Appends one item and returns its index.
    int appendItem(const QString& pictureFile, const QString& caption);
    // Appends many items in one step (a folder's listing).
    void appendItems(QList<ThumbnailItem> items);
    int count() const;
    const ThumbnailItem& item(int index) const;

    QString pictureFile(int index) const;
    void setPictureFile(int index, const QString& pictureFile);
    QString caption(int index) const;
    void setCaption(int index, const QString& caption);

    // Sets both names from native bytes (the picture's path and the caption).
    void setNativeNames(int index, const QByteArray& picture, const QByteArray& caption);

    // Indexes of the selected items in the order they were selected.
    QList<int> selectedItems() const;
    int selectedCount() const;
    // The current item (keyboard focus), -1 when none.
    int currentItem() const;
    // Selects exactly this item and makes it current.
    void selectOnly(int index);
    // The item under a point of the viewport, -1 when none.
    int itemAt(const QPoint& viewportPoint) const;
    void removeItem(int index);
    quint64 itemId(int index) const;
    int indexOfId(quint64 id) const; // -1 when gone
    // Scrolls to the last item once the pending layout is done.
    void scrollToEnd();
    // The picture file was written anew: the items showing it are made again from it (one
    // shown before the file existed would stay empty).
    void pictureWritten(const QString& pictureFile);

    ThumbnailLoader* loader() const { return m_loader; }

    // The caption as painted under a thumbnail: shortened at its start, so the end of the
    // name shows. captionWidth is the room under each thumbnail.
    static QString captionText(const QString& caption, const QFontMetrics& metrics, int width);
    static int captionWidth();

signals:
    // The selection changed and is not empty; index is the current item.
    void imageSelect(int index);
    void itemDoubleClicked();
    void enterPressed();
    // The right button was released over the viewport at this point.
    void rightButtonReleased(const QPoint& viewportPoint);

protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ThumbnailModel* m_model;
    ThumbnailLoader* m_loader;
    QTimer m_repaint; // thumbnails that arrive together are painted together
    quint64 m_selectionSerial = 0;
};
