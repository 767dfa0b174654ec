#pragma once

#include <QByteArray>

/*!
 * How deeply the sequences of a DICOM file nest, measured on its bytes
 * without building the data set. DCMTK reads nested sequences by recursion,
 * so a small file of thousands of nested sequences overflows the reading
 * thread's stack; the parser measures a file before it hands it to DCMTK.
 */
namespace huxDicomNesting {

// The deepest nesting of sequences in the file (preamble, meta header and
// data set), under each transfer syntax the file might be read with. A
// structure that breaks off counts as far as it went.
int deepestSequence(const QByteArray &file);

} // namespace huxDicomNesting
