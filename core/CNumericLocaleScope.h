#pragma once
// The C locale on the calling thread for the length of a scope, for the C
// libraries that write files through printf and read them through strtod
// (libxlsxwriter writes a price of 16.61 as <v>16,61</v> under pt_BR's
// LC_NUMERIC otherwise, which spreadsheets read as 16 or refuse). The
// process's own locale, which the windows and their regional formats follow,
// stays as it is, and so does every other thread's: a file written on a
// background thread holds the scope on that thread.
//
//   {
//       const CNumericLocaleScope cNumbers;
//       worksheet_write_number(sheet, row, column, price, format);
//   }
//
// Cheap enough to hold around each call: the C locale object is made once,
// and a scope only swaps the thread's locale pointer and puts it back.

#include <locale.h>

namespace relata {

class CNumericLocaleScope {
public:
    CNumericLocaleScope();
    ~CNumericLocaleScope();
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

private:
    locale_t previous_;
};

} // namespace relata
