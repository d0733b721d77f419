#pragma once
// The title of the print jobs, which the print queue shows for each job. The
// program sets it once it knows the company it prints for; a report with a
// title of its own names its jobs after that instead.

#include <string>

namespace relata {

class TRLGraphicStorage;

// title in Windows-1252; empty sets none. Safe to call while a print runs
// in the background: a job takes the title set when it starts.
void SetPrintJobTitle(const std::string& title);

// The storage's title when it has one, else the title set, else "Relata".
std::string PrintJobTitle(const TRLGraphicStorage* storage);

} // namespace relata
