// The framework behaviours the windows rely on: errors, appearance, forms, panels, labels, buttons, timers.

#include "ui/framework.h"
#include "ui/window_system.h"
#include "ui/accessibility.h"
#include "ui/warm_up.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace mozaika::ui {

// ---- errors -----------------------------------------------------------------

QString applicationTitle(const QString &programPath)
{
    const QString name = QFileInfo(programPath).completeBaseName();
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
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
    const auto box = makeErrorBox(message, parent);
    // Without a window manager nothing gives a new window the keyboard, and
    // nothing gives it back when the box goes.
    if (windowSystem::canActivateWindows())
        QTimer::singleShot(0, box.get(), [shown = box.get()] { shown->activateWindow(); });
    box->exec();
    if (Form *front = Form::front())
        front->bringToFront();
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

namespace {
// Failures being reported now (an error box is open).
int reportsOpen = 0;
} // namespace

void reportError(const QString &message)
{
    ++reportsOpen;
    const auto closed = qScopeGuard([] { --reportsOpen; });
    currentReporter()(message);
}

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
    setupAccessibility();
    // The windows name Windows fonts; use metric-compatible stand-ins.
    QFont::insertSubstitutions(kDialogFont,
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(kSampleCaptionFont,
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"),
                                QStringLiteral("DejaVu Serif")});
    // Fusion draws combo boxes and buttons in the colours the controls ask for.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);
}

namespace {

void drawEdge(QPainter &painter, QRect r, QRgb topLeft, QRgb bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor(topLeft));
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), QColor(topLeft));
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(bottomRight));
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(bottomRight));
}

} // namespace

// ---- Form -----------------------------------------------------------------------

namespace {

// Shown forms, the one in front last.
QList<Form *> &shownForms()
{
    static QList<Form *> forms;
    return forms;
}

} // namespace

namespace {

// While one form is in front, the one behind it (the menu under the puzzle
// window) never holds the keyboard: a window manager that hands it there (as
// openbox does when another program's window closes) has the keyboard given
// back to the form in view, and the keys the form behind got meanwhile go to
// the form in view too, so that no key chooses anything unseen.
class KeysToTheFront : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
            type != QEvent::WindowActivate)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        Form *behind = widget ? qobject_cast<Form *>(widget->window()) : nullptr;
        Form *inFront = Form::front();
        if (!behind || !inFront || behind == inFront || !inFront->isVisible())
            return false;
        if (type == QEvent::WindowActivate) {
            if (widget == behind)
                QTimer::singleShot(0, inFront, [inFront] {
                    if (Form::front() == inFront)
                        inFront->bringToFront();
                });
            return false;
        }
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const std::unique_ptr<QEvent> key(event->clone());
            QCoreApplication::sendEvent(inFront->focusWidget() ? inFront->focusWidget() : inFront, key.get());
        }
        return true;
    }
};

} // namespace

Form::Form(const QString &name) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    static KeysToTheFront *keys = [] {
        auto *filter = new KeysToTheFront(qApp);
        qApp->installEventFilter(filter);
        return filter;
    }();
    Q_UNUSED(keys);
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(WindowColour));
    setPalette(pal);
}

Form::~Form() { shownForms().removeAll(this); }

void Form::setAlphaBlendValue(int value)
{
    alpha_ = std::clamp(value, 0, 255);
    if (windowSystem::hasWindowOpacity())
        setWindowOpacity(alpha_ / 255.0);
}

void Form::coverScreen()
{
    if (QScreen *s = screen())
        setGeometry(s->geometry());
    // Full screen rather than maximised: a maximised window leaves the task
    // bar in view and is smaller than the screen the panels are centred on.
    setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowFullScreen);
}

Form *Form::front() { return shownForms().isEmpty() ? nullptr : shownForms().back(); }

void Form::bringToFront()
{
    if (windowSystem::canRaiseWindows())
        raise();
    if (windowSystem::canActivateWindows())
        activateWindow();
}

void Form::alignToClient(QWidget *control)
{
    clientControl_ = control;
    control->setGeometry(rect());
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    shownForms().removeAll(this);
    shownForms().append(this);
    runHandler([this] { onShown(); });
    // The window made visible is the active one, with or without a window
    // manager to say so.
    bringToFront();
}

void Form::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // The window coming back into view gets the keyboard again; once more a
    // moment later, should a window manager have given it elsewhere while it
    // took this one away.
    const bool wasInFront = front() == this;
    shownForms().removeAll(this);
    if (wasInFront && front()) {
        Form *back = front();
        back->bringToFront();
        QTimer::singleShot(150, back, [back] {
            if (front() == back && !back->isActiveWindow())
                back->bringToFront();
        });
    }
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
    return s ? s->geometry().size() : geometry::kPanel;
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

void Panel::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    if (onKeyPress)
        runHandler([&] { handled = onKeyPress(this, event); });
    if (!handled)
        QWidget::keyPressEvent(event);
}

void Panel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(colour_));
    drawEdge(painter, rect(), BevelShadow, BevelHighlight);                       // lowered outer
    drawEdge(painter, rect().adjusted(1, 1, -1, -1), BevelHighlight, BevelShadow); // raised inner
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
    drawEdge(painter, rect(), BevelShadow, BevelHighlight);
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

// ---- CloseButton, Timer ---------------------------------------------------------

CloseButton::CloseButton(QWidget *parent, const QString &name, QRect geometry, const QString &caption)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setIcon(warmUp::closeIcon());
    connect(this, &QPushButton::clicked, this, [this] { window()->close(); });
}

void CloseButton::keyPressEvent(QKeyEvent *event)
{
    keyboardInUse_ = true;
    update();
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CloseButton::focusInEvent(QFocusEvent *event)
{
    if (movedByTab(*event))
        keyboardInUse_ = true;
    QPushButton::focusInEvent(event);
}

void CloseButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus() || !keyboardInUse_)
        return;
    // In white and black, as the picture buttons' frame, so that it shows.
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
    painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
}

Timer::Timer(QObject *parent, const QString &name, int intervalMs, bool enabled) : QTimer(parent)
{
    setObjectName(name);
    setInterval(intervalMs);
    connect(this, &QTimer::timeout, this, [this] {
        // A window's tick waits while an error box is open: the boxes of both
        // windows' creation come before the menu turns opaque.
        if (onTimer && reportsOpen == 0)
            runHandler(onTimer);
    });
    if (enabled)
        start();
}

} // namespace mozaika::ui
