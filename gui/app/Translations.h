#pragma once

// The interface languages: an index, 0 English (built in), 1 German, 2 Russian,
// 3 Ukrainian, each but English from a translation file beside the program.

#include <QString>

class QAbstractItemModel;
class QTranslator;

// The file name of a language index; empty for English and for unknown indexes.
QString translationFileName(int index);

// Loads the index's file from the program's folder into the translator (without
// installing it); false for English, unknown indexes and a file that does not load.
bool loadTranslationFile(QTranslator& translator, int index);

// Tells the views of a model that translates its column titles and words when asked
// (as models do) that the interface language changed, so that they ask again: the
// titles of both orientations and every top-level row.
void announceRetranslated(QAbstractItemModel& model);
