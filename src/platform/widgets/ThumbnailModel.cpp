/*
 * Holds the thumbnail view's items as a flat list model with no child rows, and shows each item's
 * caption for both the display and tooltip roles. Every appended item gets an id from a counter
 * that clear() never resets, so an id is not given out twice while the model lives. changed()
 * tells views to repaint one row.
 */
#include "platform/widgets/ThumbnailModel.h"

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_items.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_items.at(index.row()).caption;
    return QVariant();
}

void ThumbnailModel::append(QList<ThumbnailItem> items) {
    if (items.isEmpty())
        return;
    const int first = int(m_items.size());
    // Rows are announced before the list grows; three items added to ten rows are announced as
    // rows 10 to 12.
    beginInsertRows(QModelIndex(), first, first + int(items.size()) - 1);
    for (ThumbnailItem& item : items) {
        // Any id or serial the caller set is overwritten, so a newly added item starts unselected.
        item.id = m_nextId++;
        item.selectionSerial = 0;
        m_items.append(std::move(item));
    }
    endInsertRows();
}

void ThumbnailModel::clear() {
    beginResetModel();
    m_items.clear();
    endResetModel();
}

void ThumbnailModel::remove(int row) {
    if (row < 0 || row >= m_items.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    endRemoveRows();
}

int ThumbnailModel::rowOfId(quint64 id) const {
    for (int row = 0; row < m_items.size(); ++row)
        if (m_items.at(row).id == id)
            return row;
    return -1;
}

void ThumbnailModel::changed(int row) {
    const QModelIndex at = index(row);
    emit dataChanged(at, at);
}
