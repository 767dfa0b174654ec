#include "huxTelvoraKeyboardHelper.h"

namespace {

// Between a Latin-1 lower-case letter and its upper-case form, whose code is
// also Qt's key code for the letter.
constexpr unsigned int CaseOffset = 0x20;

constexpr unsigned int MultiplicationSign = 0xD7;
constexpr unsigned int DivisionSign = 0xF7;

bool inRange(unsigned int value, unsigned int first, unsigned int last)
{
    return value >= first && value <= last;
}

// Printable ASCII other than letters, and the Latin-1 symbols: key and code
// point are the same number.
bool isCaselessPrintable(unsigned int code)
{
    return inRange(code, 0x20, 0x40) || inRange(code, 0x5B, 0x60) || inRange(code, 0x7B, 0x7E)
        || inRange(code, 0xA0, 0xBF);
}

bool isUpperCaseLetter(unsigned int code)
{
    return inRange(code, 'A', 'Z') || (inRange(code, 0xC0, 0xDE) && code != MultiplicationSign);
}

bool isLowerCaseLetter(unsigned int code)
{
    return inRange(code, 'a', 'z') || (inRange(code, 0xE0, 0xFE) && code != DivisionSign);
}

// Latin-1 characters outside both tables above: the multiplication and
// division signs, sharp s and y with diaeresis (whose capitals lie outside
// Latin-1) stand for themselves.
bool isLatin1Special(unsigned int code)
{
    return code == MultiplicationSign || code == 0xDF || code == DivisionSign || code == 0xFF;
}

} // namespace

namespace huxTelvoraKeyboardHelper {

Qt::Key keyFromUcs4(unsigned int ucs4)
{
    switch (ucs4) {
    case 8:
        return Qt::Key_Backspace;
    case 9:
        return Qt::Key_Tab;
    case 11:
        return Qt::Key_Backtab;
    case 13:
        return Qt::Key_Return;
    case 27:
        return Qt::Key_Escape;
    case 127:
        return Qt::Key_Delete;
    }
    if (isCaselessPrintable(ucs4) || isUpperCaseLetter(ucs4) || isLatin1Special(ucs4))
        return Qt::Key(ucs4);
    if (isLowerCaseLetter(ucs4))
        return Qt::Key(ucs4 - CaseOffset);
    return Qt::Key_unknown;
}

unsigned int ucs4FromKey(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backtab:
        return 11;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Delete:
        return 127;
    default:
        break;
    }
    const unsigned int code = unsigned(key);
    if (isCaselessPrintable(code) || isLatin1Special(code))
        return code;
    if (isUpperCaseLetter(code))
        return code + CaseOffset;
    return 0;
}

} // namespace huxTelvoraKeyboardHelper
