// SPDX-License-Identifier: MIT
#pragma once

#include "Records.h"
#include "Tbx.h"
#include "Transfer.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tivor::exchange {

// Whether the format is a glossary's file (TBX, StarDict, dictd) rather than text rows.
bool IsGlossary(Format format);

// Reads a TBX, StarDict or dictd file into the plan, as ReadImport does text files; a TBX
// file's languages are those given, else found as ReadTbx finds them.
void ReadGlossaryInto(const QString& path, Format format, const TbxLanguages* languages,
                      ImportPlan* plan);

// The languages a TBX export gives its two sides (English and Indonesian until set).
void SetTbxLanguages(const TbxLanguages& languages);

// Writes every entry `walk` visits as TBX or StarDict at path: whole or not at all, an older
// file of that name kept until the new one is complete. progress is asked last with
// done == total, before the file takes its name.
using EntryWalk = std::function<store::DbError(const store::EntryVisitor&)>;
Outcome ExportGlossary(const QString& path, Format format, std::size_t total,
                       const Progress& progress, const EntryWalk& walk);

}  // namespace tivor::exchange
