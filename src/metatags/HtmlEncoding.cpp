#include "HtmlEncoding.h"

namespace HtmlEncoding {

HtmlFileEncoding detect(const QByteArray &bytes)
{
    Q_UNUSED(bytes);
    return HtmlFileEncoding::Cp1252;
}

}
