#include "framework.h"

#include <QApplication>
#include <QDateTime>
#include <QHash>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>

namespace mozaika::ui {

// ---- errors -----------------------------------------------------------------

QString applicationTitle(const QString &programPath)
{
    const QString name = QFileInfo(programPath).completeBaseName();
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString errorBoxText(const QString &message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    constexpr qsizetype kKept = 300;
    if (text.size() > 2 * kKept + 1)
        text = text.left(kKept) + QChar(0x2026) + text.right(kKept);
    return text;
}

namespace {

// A path has no spaces, and a label breaks lines only at spaces: let long runs
// break anywhere, so that the box wraps them instead of growing past the screen.
QString breakableAnywhere(const QString &text)
{
    constexpr qsizetype kLongestRun = 40;
    QString out;
    out.reserve(text.size() + text.size() / kLongestRun);
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongestRun) {
            out += QChar(0x200B); // zero width space: a place to break, nothing shown
            run = 1;
        }
        out += c;
    }
    return out;
}

} // namespace

std::unique_ptr<QMessageBox> makeErrorBox(const QString &message, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, applicationTitle(),
                                             breakableAnywhere(errorBoxText(message)), QMessageBox::Ok, parent);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

namespace {

void showErrorBox(const QString &message)
{
    QWidget *parent = QApplication::activeWindow();
    if (parent && !parent->isVisible())
        parent = nullptr;
    makeErrorBox(message, parent)->exec();
}

ErrorReporter &currentReporter()
{
    static ErrorReporter reporter = showErrorBox;
    return reporter;
}

} // namespace

ErrorReporter setErrorReporter(ErrorReporter reporter)
{
    ErrorReporter previous = std::move(currentReporter());
    currentReporter() = reporter ? std::move(reporter) : ErrorReporter(showErrorBox);
    return previous;
}

void reportError(const QString &message) { currentReporter()(message); }

bool runHandler(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const GameError &e) {
        reportError(e.message());
    } catch (const std::bad_alloc &) {
        reportError(QStringLiteral("Out of memory"));
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// ---- appearance -----------------------------------------------------------------

void setupAppearance()
{
    // The windows name Windows fonts; use metric-compatible stand-ins.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                                QStringLiteral("DejaVu Serif")});
    // Fusion draws combo boxes and buttons in the colours the controls ask for.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
}

QPoint centredPanelOrigin(QSize screen)
{
    return {int((screen.width() - kPanelWidth) / 2.0), int((screen.height() - kPanelHeight) / 2.0)};
}

namespace {

constexpr QRgb kShadow = qRgb(160, 160, 160);
constexpr QRgb kHighlight = qRgb(255, 255, 255);

void drawEdge(QPainter &painter, QRect r, QRgb topLeft, QRgb bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor(topLeft));
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), QColor(topLeft));
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(bottomRight));
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(bottomRight));
}

} // namespace

// ---- Form -----------------------------------------------------------------------

Form::Form(const QString &name) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(WindowColour));
    setPalette(pal);
}

void Form::setAlphaBlendValue(int value)
{
    alpha_ = std::clamp(value, 0, 255);
    setWindowOpacity(alpha_ / 255.0);
}

void Form::maximise()
{
    if (QScreen *s = screen())
        setGeometry(s->geometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void Form::alignToClient(QWidget *control)
{
    clientControl_ = control;
    control->setGeometry(rect());
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        runHandler([this] { FormShow(); });
}

void Form::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (clientControl_)
        clientControl_->setGeometry(rect());
}

QSize Form::screenSize() const
{
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : QSize(kPanelWidth, kPanelHeight);
}

QObject *Form::findComponent(const QString &name) const
{
    if (objectName().compare(name, Qt::CaseInsensitive) == 0)
        return const_cast<Form *>(this);
    const QList<QObject *> all = findChildren<QObject *>();
    for (QObject *object : all)
        if (object->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return object;
    return nullptr;
}

// ---- Panel, Bevel, Label --------------------------------------------------------

Panel::Panel(QWidget *parent, const QString &name, QRect geometry, QRgb colour) : QWidget(parent), colour_(colour)
{
    setObjectName(name);
    setGeometry(geometry);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(colour_));
    drawEdge(painter, rect(), kShadow, kHighlight);                       // lowered outer
    drawEdge(painter, rect().adjusted(1, 1, -1, -1), kHighlight, kShadow); // raised inner
}

Bevel::Bevel(QWidget *parent, const QString &name, QRect geometry) : QWidget(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawEdge(painter, rect(), kShadow, kHighlight);
}

QFont pixelFont(const QString &family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

Label::Label(QWidget *parent, const QString &name, QRect geometry, const QString &text, const QFont &font,
             const QColor &colour)
    : QLabel(text, parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setFont(font);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
    setAutoFillBackground(false);
}

// ---- ImageControl ---------------------------------------------------------------

ImageControl::ImageControl(QWidget *parent, const QString &name, QRect geometry) : QWidget(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    own_.name = name;
    own_.size = geometry.size();
    own_.changed = [this] { contentChanged(); };
}

ImageControl::~ImageControl()
{
    if (dragging_)
        QGuiApplication::restoreOverrideCursor();
    if (slot_ != &own_)
        slot_->changed = nullptr;
}

void ImageControl::bind(ImageSlot *slot)
{
    if (slot_ != &own_)
        slot_->changed = nullptr;
    slot_ = slot ? slot : &own_;
    slot_->changed = [this] { contentChanged(); };
    contentChanged();
}

void ImageControl::setStretch(bool stretch)
{
    stretch_ = stretch;
    contentChanged();
}

namespace {

// Both windows show the same background: a picture file that has not changed
// since it was last decoded is shared, not decoded again.
QImage loadSharedPicture(const FilePath &path)
{
    struct Decoded {
        qint64 size = -1;
        QDateTime modified;
        QImage picture;
    };
    static QHash<QString, Decoded> decoded;
    const QFileInfo info(path.native);
    Decoded &known = decoded[path.native];
    if (!info.isFile() || info.size() != known.size || info.lastModified() != known.modified) {
        known = Decoded{};
        known.picture = loadPicture(path);
        known.size = info.size();
        known.modified = info.lastModified();
    }
    return known.picture;
}

} // namespace

void ImageControl::loadFromFile(const FilePath &path)
{
    slot_->bitmap = loadSharedPicture(path);
    slot_->notify();
}

void ImageControl::loadBuiltIn(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw GameError(QStringLiteral("Cannot open file %1").arg(resource));
    const QByteArray bytes = file.readAll();
    slot_->bitmap = resource.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? decodeJpeg(bytes) : decodeBmp(bytes);
    slot_->notify();
}

void ImageControl::contentChanged()
{
    cacheValid_ = false;
    cache_ = QPixmap();
    // A slot's bitmap covers the whole control: nothing beneath needs repainting.
    const QImage &bitmap = slot_->bitmap;
    setAttribute(Qt::WA_OpaquePaintEvent, !slot_->transparent && !bitmap.isNull() &&
                                              (stretch_ || (bitmap.width() >= width() && bitmap.height() >= height())));
    update();
}

void ImageControl::paintEvent(QPaintEvent *)
{
    const QImage &bitmap = slot_->bitmap;
    if (bitmap.isNull())
        return;
    QPainter painter(this);
    if (!slot_->transparent && (!stretch_ || bitmap.size() == size())) {
        // Opaque at its own size: drawn straight from the bitmap, no copy kept.
        painter.drawImage(0, 0, bitmap);
        return;
    }
    if (!cacheValid_ || (stretch_ && cache_.size() != size())) {
        QImage shown = bitmap;
        if (slot_->transparent) {
            // Every pixel of the bottom-left pixel's colour is left out.
            shown = bitmap.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = bitmap.pixel(0, bitmap.height() - 1) | 0xff000000u;
            for (int y = 0; y < shown.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
                for (int x = 0; x < shown.width(); ++x)
                    if ((line[x] | 0xff000000u) == key)
                        line[x] = 0;
            }
        }
        if (stretch_ && shown.size() != size())
            shown = shown.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache_ = QPixmap::fromImage(shown);
        cacheValid_ = true;
    }
    painter.drawPixmap(0, 0, cache_);
}

void ImageControl::mousePressEvent(QMouseEvent *event)
{
    if (dragging_) {
        endDrag(event->globalPosition(), true); // any other button ends the drag
        return;
    }
    if (event->button() == Qt::LeftButton && dragAutomatic) {
        beginDrag(event->globalPosition());
        return;
    }
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    if (onMouseDown) {
        const Qt::MouseButton button = event->button();
        runHandler([&] { onMouseDown(this, button); });
    }
}

void ImageControl::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_)
        updateDragCursor(event->globalPosition());
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging_) {
        endDrag(event->globalPosition(), true);
        return;
    }
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        if (onClick && rect().contains(event->position().toPoint()))
            runHandler([&] { onClick(this); });
    }
}

void ImageControl::keyPressEvent(QKeyEvent *event)
{
    if (dragging_ && event->key() == Qt::Key_Escape) {
        endDrag({}, false);
        return;
    }
    QWidget::keyPressEvent(event);
}

ImageControl *ImageControl::dropTargetAt(const QPointF &globalPos)
{
    QWidget *top = window();
    auto *target = qobject_cast<ImageControl *>(top->childAt(top->mapFromGlobal(globalPos.toPoint())));
    if (!target || !target->onDragOver)
        return nullptr;
    bool accepted = false;
    runHandler([&] { accepted = target->onDragOver(target, this); });
    return accepted ? target : nullptr;
}

void ImageControl::beginDrag(const QPointF &globalPos)
{
    dragging_ = true;
    grabMouse();
    grabKeyboard();
    QGuiApplication::setOverrideCursor(QCursor(Qt::ForbiddenCursor));
    updateDragCursor(globalPos);
}

void ImageControl::updateDragCursor(const QPointF &globalPos)
{
    QGuiApplication::changeOverrideCursor(QCursor(dropTargetAt(globalPos) ? Qt::DragMoveCursor : Qt::ForbiddenCursor));
}

void ImageControl::endDrag(const QPointF &globalPos, bool drop)
{
    ImageControl *target = drop ? dropTargetAt(globalPos) : nullptr;
    dragging_ = false;
    releaseKeyboard();
    releaseMouse();
    QGuiApplication::restoreOverrideCursor();
    if (target && target->onDragDrop)
        runHandler([&] { target->onDragDrop(target, this); });
}

// ---- ComboBox -------------------------------------------------------------------

namespace {

// Entries of a fixed height.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

} // namespace

ComboBox::ComboBox(QWidget *parent, const QString &name, QRect geometry) : QComboBox(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setEditable(false);
    setMaxVisibleItems(8);
    auto *list = new QListView(this);
    list->setUniformItemSizes(true);
    setView(list);
    setItemDelegate(new EntryDelegate(16, this));
    view()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (onChange)
            runHandler([this] { onChange(this); });
    });
}

void ComboBox::addEntry(const QString &text)
{
    const bool noSelection = currentIndex() < 0;
    // Measuring and drawing a megabyte of text would freeze the list.
    if (text.size() > kShownEntryLength)
        addItem(text.left(kShownEntryLength) + QChar(0x2026), text);
    else
        addItem(text, text);
    if (noSelection)
        setCurrentIndex(-1);
}

void ComboBox::setColours(QRgb background, QRgb text)
{
    const QString rgb = QStringLiteral("rgb(%1, %2, %3)");
    const QString back = rgb.arg(qRed(background)).arg(qGreen(background)).arg(qBlue(background));
    const QString fore = rgb.arg(qRed(text)).arg(qGreen(text)).arg(qBlue(text));
    setStyleSheet(QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid rgb(120, 120, 120);"
                                 " padding-left: 3px; combobox-popup: 0; }"
                                 "QComboBox QAbstractItemView { background-color: %1; color: %2;"
                                 " selection-background-color: rgb(49, 106, 197); selection-color: white; }")
                      .arg(back, fore));
}

QString ComboBox::entry(int index) const { return itemData(index).toString(); }

bool ComboBox::filterCharacter(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || !onKeyPress)
        return false;
    QChar key = text.front();
    runHandler([&] { onKeyPress(this, key); });
    if (!key.isNull())
        return false;
    event->accept();
    return true;
}

void ComboBox::keyPressEvent(QKeyEvent *event)
{
    if (!filterCharacter(event))
        QComboBox::keyPressEvent(event);
}

void ComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel moves the selection of the combo box that has the keyboard focus only.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

bool ComboBox::eventFilter(QObject *watched, QEvent *event)
{
    // In the open list, typed letters would jump to an entry; Enter and Escape
    // still close it as usual.
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!key->text().isEmpty() && key->text().front().isPrint() && filterCharacter(key))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

// ---- CloseButton, Timer ---------------------------------------------------------

CloseButton::CloseButton(QWidget *parent, const QString &name, QRect geometry, const QString &caption)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(this, &QPushButton::clicked, this, [this] { window()->close(); });
}

Timer::Timer(QObject *parent, const QString &name, int intervalMs, bool enabled) : QTimer(parent)
{
    setObjectName(name);
    setInterval(intervalMs);
    connect(this, &QTimer::timeout, this, [this] {
        if (onTimer)
            runHandler(onTimer);
    });
    if (enabled)
        start();
}

} // namespace mozaika::ui
