#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

// One item of the thumbnail view: the picture its thumbnail comes from and the caption
// under it. Names are kept as native file-name bytes, so a name that is no valid UTF-8
// still reaches its file; the caption is decoded once for painting.
struct ThumbnailItem {
    QString caption;
    QByteArray nativePicture;
    QByteArray nativeCaption;
    quint64 id = 0;              // stable while the item lives
    quint64 selectionSerial = 0; // order in which it was selected; 0 when not selected
};

// The items of a ThumbnailView in display order. UI thread.
class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Appends items at the end in one step; ids are given here.
    void append(QList<ThumbnailItem> items);
    void clear();
    void remove(int row);
    const ThumbnailItem& item(int row) const { return m_items.at(row); }
    ThumbnailItem& item(int row) { return m_items[row]; }
    int rowOfId(quint64 id) const; // -1 when gone
    // Tells the views that the item's picture or caption changed.
    void changed(int row);

private:
    QList<ThumbnailItem> m_items;
    quint64 m_nextId = 1;
};
