/*
 * Builds the thumbnail grid on QListView, with a delegate that paints each cell and asks the
 * loader for a picture only when it paints one without it, so only painted items are loaded. The
 * loader's ready signals start a 15 ms single-shot timer, and one whole-viewport repaint follows.
 * Names move between QString and native bytes through QFile's encoding. Each item keeps a
 * selection serial, set in selectionChanged and used by selectedItems to order its result.
 * Right-button presses and non-left double clicks are kept from QListView, so they never change
 * the selection.
 */
#include "platform/widgets/ThumbnailView.h"

#include "platform/widgets/ThumbnailLoader.h"

#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

const QColor kThumbBackground(240, 202, 166);
const QColor kSelectionFrame(Qt::red);
constexpr int kCellWidth = 96;
constexpr int kCellHeight = 88;
constexpr int kFrameTop = 5;

// Paints one item: thumbnail box, picture, border, shadow, selection frame and caption.
// Asks the loader for the picture when it has none yet, so visible items are asked first.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    ThumbnailDelegate(ThumbnailModel* model, ThumbnailLoader* loader, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_loader(loader) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(kCellWidth, kCellHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThumbnailItem& item = m_model->item(index.row());
        const QRect cell = option.rect;
        // The box is centred across the cell and placed kFrameTop below its top; with a 96-wide
        // cell and an 80-wide box it starts 8 pixels in.
        const QRect box(cell.left() + (cell.width() - ThumbnailView::kThumbSize.width()) / 2,
                        cell.top() + kFrameTop, ThumbnailView::kThumbSize.width(),
                        ThumbnailView::kThumbSize.height());
        painter->save();
        // Both shadow layers are drawn before the background, so the box covers them except along
        // its right and bottom edges.
        painter->fillRect(box.translated(3, 3), QColor(0, 0, 0, 48)); // soft shadow
        painter->fillRect(box.translated(2, 2), QColor(0, 0, 0, 40));
        painter->fillRect(box, kThumbBackground);
        if (const QImage* thumb = m_loader->cached(item.nativePicture)) {
            // A thumbnail can be smaller than the box because its aspect is kept; a 45-high one in
            // the 60-high box is offset by 15 / 2 = 7.
            const QRect target(box.left() + (box.width() - thumb->width()) / 2,
                               box.top() + (box.height() - thumb->height()) / 2, thumb->width(),
                               thumb->height());
            painter->drawImage(target, *thumb);
        } else if (!m_loader->failed(item.nativePicture)) {
            // A failed item is not asked for again, so it stays empty until the loader forgets the
            // failure. An item with no thumbnail yet is asked for on every paint until one
            // arrives.
            m_loader->request(item.nativePicture);
        }
        painter->setPen(QPen(Qt::black, 1));
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if (option.state & QStyle::State_Selected) {
            painter->setPen(QPen(kSelectionFrame, 2));
            painter->drawRect(box.adjusted(-2, -2, 1, 1));
        }
        // The caption sits 5 pixels below the box, inset 2 pixels on each side, so its width
        // equals captionWidth().
        const QRect text(cell.left() + 2, box.bottom() + 5, cell.width() - 4,
                         option.fontMetrics.height());
        painter->setPen(Qt::black);
        painter->drawText(
            text, Qt::AlignHCenter | Qt::AlignTop,
            ThumbnailView::captionText(item.caption, option.fontMetrics, text.width()));
        painter->restore();
    }

private:
    ThumbnailModel* m_model;
    ThumbnailLoader* m_loader;
};

} // namespace

ThumbnailView::ThumbnailView(QWidget* parent)
    : QListView(parent), m_model(new ThumbnailModel(this)),
      m_loader(new ThumbnailLoader(kThumbSize, this)) {
    setModel(m_model);
    setItemDelegate(new ThumbnailDelegate(m_model, m_loader, this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    // The grid cell matches the delegate's sizeHint, so the uniform layout and the painting agree.
    setGridSize(QSize(kCellWidth, kCellHeight));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setMovement(QListView::Static);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One scroll step moves a third of a row.
    verticalScrollBar()->setSingleStep(kCellHeight / 3);
    setFrameShape(QFrame::NoFrame);
    QPalette white = palette();
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    setPalette(white);

    m_repaint.setSingleShot(true);
    m_repaint.setInterval(15);
    connect(&m_repaint, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    // Only the first ready signal in a 15 ms window starts the timer, so later ones join that
    // repaint. The whole viewport is updated because the signal's path is not mapped to a row
    // here.
    connect(m_loader, &ThumbnailLoader::ready, this, [this] {
        if (!m_repaint.isActive())
            m_repaint.start();
    });
}

ThumbnailView::~ThumbnailView() = default;

void ThumbnailView::clear() {
    // Waiting requests are dropped before the rows go, so pictures of old items are not decoded.
    // Finished thumbnails stay cached and can be reused if the same files are shown again.
    m_loader->cancelPending();
    m_model->clear();
    // A new fill starts at its first row; the old position would cut rows off.
    verticalScrollBar()->setValue(0);
}

QString ThumbnailView::captionText(const QString& caption, const QFontMetrics& metrics, int width) {
    // Capture names differ at their end (date, time, number): that part stays in sight.
    return metrics.elidedText(caption, Qt::ElideLeft, width);
}

int ThumbnailView::captionWidth() {
    return kCellWidth - 4;
}

int ThumbnailView::appendItem(const QString& pictureFile, const QString& caption) {
    ThumbnailItem item;
    item.caption = caption;
    item.nativePicture = QFile::encodeName(pictureFile);
    item.nativeCaption = QFile::encodeName(caption);
    m_model->append({std::move(item)});
    // The item is appended as the last row, so its index is count() - 1.
    return count() - 1;
}

void ThumbnailView::appendItems(QList<ThumbnailItem> items) {
    m_model->append(std::move(items));
}

int ThumbnailView::count() const {
    return m_model->rowCount();
}

void ThumbnailView::pictureWritten(const QString& pictureFile) {
    const QByteArray path = QFile::encodeName(pictureFile);
    // Forgetting comes first, so that the repaint that changed() causes finds neither a thumbnail
    // nor a failure and requests the file again.
    m_loader->forget(path);
    for (int row = 0; row < count(); ++row)
        if (m_model->item(row).nativePicture == path)
            m_model->changed(row);
}

const ThumbnailItem& ThumbnailView::item(int index) const {
    return m_model->item(index);
}

QString ThumbnailView::pictureFile(int index) const {
    return index >= 0 && index < count() ? QFile::decodeName(m_model->item(index).nativePicture)
                                         : QString();
}

void ThumbnailView::setPictureFile(int index, const QString& pictureFile) {
    if (index < 0 || index >= count())
        return;
    ThumbnailItem& item = m_model->item(index);
    item.nativePicture = QFile::encodeName(pictureFile);
    m_model->changed(index);
}

QString ThumbnailView::caption(int index) const {
    return index >= 0 && index < count() ? m_model->item(index).caption : QString();
}

void ThumbnailView::setCaption(int index, const QString& caption) {
    if (index < 0 || index >= count())
        return;
    ThumbnailItem& item = m_model->item(index);
    item.caption = caption;
    item.nativeCaption = QFile::encodeName(caption);
    m_model->changed(index);
}

void ThumbnailView::setNativeNames(int index, const QByteArray& picture,
                                   const QByteArray& caption) {
    if (index < 0 || index >= count())
        return;
    ThumbnailItem& item = m_model->item(index);
    item.nativePicture = picture;
    item.nativeCaption = caption;
    // The caption is decoded from the same bytes, so the painted text matches the stored native
    // name.
    item.caption = QFile::decodeName(caption);
    m_model->changed(index);
}

QList<int> ThumbnailView::selectedItems() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows << index.row();
    // selectedIndexes() does not give the order of selection, so the serials set it: rows 5 then 2
    // selected get serials 1 and 2 and return [5, 2].
    std::sort(rows.begin(), rows.end(), [this](int a, int b) {
        return m_model->item(a).selectionSerial < m_model->item(b).selectionSerial;
    });
    return rows;
}

int ThumbnailView::selectedCount() const {
    return int(selectionModel()->selectedIndexes().size());
}

int ThumbnailView::currentItem() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ThumbnailView::selectOnly(int index) {
    if (index < 0 || index >= count())
        return;
    // ClearAndSelect both drops the previous selection and makes this row current.
    selectionModel()->setCurrentIndex(m_model->index(index), QItemSelectionModel::ClearAndSelect);
}

int ThumbnailView::itemAt(const QPoint& viewportPoint) const {
    const QModelIndex at = indexAt(viewportPoint);
    return at.isValid() ? at.row() : -1;
}

void ThumbnailView::removeItem(int index) {
    m_model->remove(index);
}

quint64 ThumbnailView::itemId(int index) const {
    return index >= 0 && index < count() ? m_model->item(index).id : 0;
}

int ThumbnailView::indexOfId(quint64 id) const {
    return m_model->rowOfId(id);
}

void ThumbnailView::scrollToEnd() {
    // A zero-delay timer runs after pending layout work, so scrollToBottom sees the rows just
    // added.
    QTimer::singleShot(0, this, [this] { scrollToBottom(); });
}

void ThumbnailView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    // Deselected rows at or beyond the current count are skipped; the rest go back to serial 0
    // (not selected).
    for (const QModelIndex& index : deselected.indexes())
        if (index.row() < count())
            m_model->item(index.row()).selectionSerial = 0;
    // Each newly selected row takes the next serial, in the order the selection lists its indexes.
    for (const QModelIndex& index : selected.indexes())
        m_model->item(index.row()).selectionSerial = ++m_selectionSerial;
    QListView::selectionChanged(selected, deselected);
    // A change that only deselects does not emit imageSelect.
    if (!selected.isEmpty())
        emit imageSelect(currentItem());
}

void ThumbnailView::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are consumed here and never reach QListView.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ThumbnailView::mousePressEvent(QMouseEvent* event) {
    // The right press only takes focus; QListView never sees it, so the selection stays as it was.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ThumbnailView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        // The point is in viewport coordinates and can be passed to itemAt().
        emit rightButtonReleased(event->position().toPoint());
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void ThumbnailView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Double clicks with other buttons are swallowed.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    // The signal is emitted after the base handling even when the double click is not over an
    // item.
    emit itemDoubleClicked();
}
