#pragma once

#include "core/logview/rich_document.h"

#include <QByteArrayView>

namespace brevolta {

// Every line of the bytes (line-list rules) becomes one paragraph in the default format.
void readPlainText(QByteArrayView bytes, RichDocument& out);

}  // namespace brevolta
