// The import's report: what came in, and every value cut and card passed over, in a
// dialog the user can read and save as a text file.
#pragma once

#include <string>

class QWidget;

void showImportReport(QWidget* owner, const std::string& summary, const std::string& report);
