// What a picture of the player's may be called.

#include "core/picture_names.h"

#include "core/files.h"
#include "core/library.h"
#include "core/picture_list.h"

#include <QFileInfo>

#include <algorithm>

namespace mozaika::pictures {

namespace {

// Decides whether a name can serve as a picture's name and puts a refusal into words. nameFault
// runs its checks in a fixed order and returns the first fault it meets; isPlayersName and
// nameProblem both ask it, so entries and typed names follow one rule. A fault then picks its row
// in kFaultWords, which holds the English and the Russian text. Nothing here looks at the disk or
// keeps state: the collision and length checks work on the names alone.
constexpr int kRemovingNameExtra = 1 + 9; // "." and ".removing"

// What Windows takes for a device whatever the extension: "CON", "nul.txt".
bool isDeviceName(const QString &name)
{
    // The cut at the first dot comes before the trim, so "con .txt" gives "CON" as well as
    // "nul.txt" gives "NUL".
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    // The size check comes first and keeps stem[3] in range; "COM10" has five characters and
    // passes as an ordinary name.
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= QLatin1Char('0') && stem[3] <= QLatin1Char('9');
}

} // namespace

// Adds ten characters to the file name; kRemovingNameExtra must change with them, as nameFault
// reserves that room.
QString removingName(const QString &fileName) { return QLatin1Char('.') + fileName + QStringLiteral(".removing"); }

QString tidyName(const QString &typed) { return typed.trimmed().normalized(QString::NormalizationForm_C); }

QString nameOfPhoto(const QString &fileBaseName)
{
    QString name;
    // Composing first matters because the loop judges one UTF-16 unit at a time: a separate breve
    // would be tested apart from its letter.
    for (const QChar c : tidyName(fileBaseName)) {
        // Half of a surrogate pair means nothing alone, so both halves are kept and nameFault
        // judges the whole name later.
        if (c.isSurrogate() || list::encode(QString(c))) {
            name += c;
            continue;
        }
        // Its letter without the marks, where the encoding has that letter.
        const QString bare = QString(c).normalized(QString::NormalizationForm_D).left(1);
        // "é" decomposes to "e" and an accent, so "e" is taken; a character with no simpler form
        // stays as it is, and nameFault then reports it.
        name += bare != QString(c) && list::encode(bare) ? bare : QString(c);
    }
    return name;
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool namesCollide(const QString &a, const QString &b)
{
    // The two samples need no comparison with each other: with the same suffix on both, they match
    // only when the names do.
    const QString sampleOfA = a + paths::kSampleSuffix, sampleOfB = b + paths::kSampleSuffix;
    return sameName(a, b) || sameName(a, sampleOfB) || sameName(sampleOfA, b);
}

NameFault nameFault(const QString &name)
{
    if (name.trimmed().isEmpty())
        return NameFault::Empty;
    // Must precede the trailing dot check, which would otherwise claim both of these names.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return NameFault::Dots;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return NameFault::Separator;
        if (QStringView(u":*?\"<>|").contains(c))
            return NameFault::Reserved;
        // Invisible ones too: a name that looks like another is not one.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return NameFault::Control;
    }
    // A tab at either end never gets here, since the loop has already reported it as a control
    // character.
    if (name != name.trimmed())
        return NameFault::EdgeSpace;
    if (name.endsWith(QLatin1Char('.')))
        return NameFault::TrailingDot;
    if (isDeviceName(name))
        return NameFault::Device;
    if (!list::encode(name))
        return NameFault::Encoding;
    // The sample's file name is the longest, and its temporary names longer
    // still: they must all fit a file name.
    const QString sample = name + paths::kSampleSuffix + paths::kBitmapExt;
    // A file carries one kind of temporary name at a time, so the longer of the two additions is
    // enough, not their sum.
    const int extra = std::max(sys::kNewFileNameExtra, kRemovingNameExtra);
    if (!sys::fitsFileName(sample + QString(extra, QLatin1Char('x'))))
        return NameFault::TooLong;
    return NameFault::None;
}

bool isPlayersName(const QString &entry) { return nameFault(entry) == NameFault::None; }

namespace {

// Each fault in the command's words (%1: the name, or for a separator the
// separator it holds) and in the window's.
struct FaultWords {
    NameFault fault;
    const char *english;
    const char *russian;
};
// Rows are found by their fault, so their order is free. Each fault but None needs one: without it
// nameProblem would return an empty string, which means the name can be used.
constexpr FaultWords kFaultWords[] = {
    {NameFault::Empty, "the name is empty", "Впишите имя картинки."},
    {NameFault::Dots, "the name \"%1\" names a folder, not a picture", "Такое имя занято папкой; придумайте другое."},
    {NameFault::Separator, "a name cannot hold '%1'", "Косые черты «/» и «\\» в имени не годятся."},
    {NameFault::Reserved, "a name cannot hold any of : * ? \" < > | (Windows file names cannot)",
     "Знаки : * ? \" < > | в имени не годятся: Windows не пишет их в имена файлов."},
    {NameFault::Control, "a name cannot hold control characters or invisible ones",
     "В имени есть невидимые служебные знаки; уберите их."},
    {NameFault::EdgeSpace, "a name cannot begin or end with a space", "Уберите пробел в начале или в конце имени."},
    {NameFault::TrailingDot, "a name cannot end with a dot (Windows drops it from file names)",
     "Имя не может кончаться точкой: Windows её отбрасывает."},
    {NameFault::Device, "\"%1\" is the name of a device on Windows",
     "Так в Windows называются устройства (CON, NUL, COM1…); придумайте другое имя."},
    {NameFault::Encoding, "the name holds characters the list's encoding (Windows-1251) cannot hold",
     "В имени есть буквы, которых игра не знает: годятся русские и латинские буквы, цифры и знаки препинания."},
    {NameFault::TooLong, "the name is too long for a file name", "Имя слишком длинное; сократите его."},
};

const FaultWords *wordsOf(NameFault fault)
{
    for (const FaultWords &words : kFaultWords)
        if (words.fault == fault)
            return &words;
    return nullptr;
}

} // namespace

QString nameProblem(const QString &name)
{
    const FaultWords *words = wordsOf(nameFault(name));
    if (!words)
        return QString();
    const QString english = QString::fromUtf8(words->english);
    // QString::arg warns when the text has no place marker, so such words are returned untouched.
    if (!english.contains(QLatin1String("%1")))
        return english;
    // The fault doesn't say which separator was met, so the name is searched again; with both
    // present, '/' is the one shown.
    if (words->fault == NameFault::Separator)
        return english.arg(name.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\'));
    return english.arg(name);
}

QString nameFaultInRussian(NameFault fault)
{
    const FaultWords *words = wordsOf(fault);
    return words ? QString::fromUtf8(words->russian) : QString();
}

} // namespace mozaika::pictures
