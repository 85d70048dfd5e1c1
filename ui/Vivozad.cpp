// The menu window: six mode buttons and the exit button on a centred panel.

#include "ui/Vivozad.h"

#include "ui/Diruriz_4x4.h"

#include <QCloseEvent>
#include <QScopeGuard>

namespace mozaika::ui {

namespace {

// Menu buttons: name, place on the panel, and which built-in picture they show.
struct MenuButton {
    const char *name;
    QPoint at;
};
const MenuButton kButtons[] = {
    {"Im_2x2", {353, 66}},          {"Im_3x3", {353, 130}},         {"Im_4x4", {353, 194}},
    {"Im_povorot_2x2", {353, 298}}, {"Im_povorot_3x3", {353, 362}}, {"Im_povorot_4x4", {353, 426}},
};
constexpr QSize kButtonSize{78, 50};

} // namespace

TFm_Vivozad::TFm_Vivozad(const QString &root) : Form(QStringLiteral("Fm_Vivozad")), library_(root)
{
    coverScreen();
    setAlphaBlendValue(0);
    fon_ = new ImageControl(this, QStringLiteral("Im_fon"), rect());
    alignToClient(fon_);

    // Window-level copies of the mode pictures; they lie behind the panel.
    const std::pair<const char *, int> hidden[] = {{"Image5", 114}, {"Image4", 162}, {"Image3", 218}};
    for (int i = 0; i < 3; ++i) {
        auto *image = new ImageControl(this, QString::fromLatin1(hidden[i].first),
                                       QRect(QPoint(353, hidden[i].second), kButtonSize));
        image->loadBuiltIn(artwork::modePicture(i + 1));
    }

    auto *panel = new Panel(this, QStringLiteral("Panel"), QRect(0, 0, kPanelWidth, kPanelHeight), PanelColour);
    auto *title = new ImageControl(panel, QStringLiteral("Image1"), QRect(193, 2, 408, 47));
    title->loadBuiltIn(artwork::kTitle);
    new ImageControl(panel, QStringLiteral("Im_p_4x4_lines1"), QRect(107, 53, 577, 1));

    using Handler = void (TFm_Vivozad::*)(ImageControl *);
    const Handler handlers[] = {&TFm_Vivozad::Im_2x2Click,         &TFm_Vivozad::Im_3x3Click,
                                &TFm_Vivozad::Im_4x4Click,         &TFm_Vivozad::Im_povorot_2x2Click,
                                &TFm_Vivozad::Im_povorot_3x3Click, &TFm_Vivozad::Im_povorot_4x4Click};
    for (int i = 0; i < 6; ++i) {
        auto *button = new ImageControl(panel, QString::fromLatin1(kButtons[i].name), QRect(kButtons[i].at, kButtonSize));
        button->loadBuiltIn(artwork::modePicture(findMode(button->objectName())->settings.GridLast));
        button->setHandCursor();
        button->onClick = [this, handler = handlers[i]](ImageControl *sender) { (this->*handler)(sender); };
    }
    new CloseButton(panel, QStringLiteral("BitBtn1"), QRect(360, 504, 75, 25), QStringLiteral("Выход"));
    new ImageControl(panel, QStringLiteral("Im_4x4_lines5"), QRect(107, 584, 577, 1));

    timer_ = new Timer(this, QStringLiteral("Timer1"), 10, true);
    timer_->onTimer = [this] { Timer1Timer(); };
    runHandler([this] { FormCreate(); });
}

void TFm_Vivozad::FormCreate() { fon_->loadFromFile(library_.fixed(paths::kBackground)); }

void TFm_Vivozad::closeEvent(QCloseEvent *event)
{
    Form::closeEvent(event);
    if (event->isAccepted() && onTerminate)
        onTerminate();
}

void TFm_Vivozad::FormShow() { component<Panel>(QStringLiteral("Panel"))->move(centredPanelOrigin(screenSize())); }

void TFm_Vivozad::Timer1Timer()
{
    timer_->stop();
    const auto opaque = qScopeGuard([this] { setAlphaBlendValue(255); });
    const FilePath line = library_.fixed(paths::kLines1);
    component<ImageControl>(QStringLiteral("Im_p_4x4_lines1"))->loadFromFile(line);
    component<ImageControl>(QStringLiteral("Im_4x4_lines5"))->loadFromFile(line);
}

void TFm_Vivozad::Im_2x2Click(ImageControl *) { chooseMode(QStringLiteral("Im_2x2")); }
void TFm_Vivozad::Im_3x3Click(ImageControl *) { chooseMode(QStringLiteral("Im_3x3")); }
void TFm_Vivozad::Im_4x4Click(ImageControl *) { chooseMode(QStringLiteral("Im_4x4")); }
void TFm_Vivozad::Im_povorot_2x2Click(ImageControl *) { chooseMode(QStringLiteral("Im_povorot_2x2")); }
void TFm_Vivozad::Im_povorot_3x3Click(ImageControl *) { chooseMode(QStringLiteral("Im_povorot_3x3")); }
void TFm_Vivozad::Im_povorot_4x4Click(ImageControl *) { chooseMode(QStringLiteral("Im_povorot_4x4")); }

void TFm_Vivozad::chooseMode(const QString &button) { puzzle->enterMode(findMode(button)->settings); }

} // namespace mozaika::ui
