// Framepicker's web endpoint: a request's query string and body decoded into
// its variables and crop edges as the request handler reads them, and its
// Host header judged. Input: one flag byte (bit 0 a POST; bits 1 and 2 pick
// the output screen's left edge), then the query, a line feed and the body.
#include <QByteArray>
#include <limits>

#include "FuzzSupport.h"
#include "framepicker/HTTP.h"
#include "framepicker/HttpVariables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  constexpr qint64 kScreenLefts[] = {0, 1920, -1920, std::numeric_limits<qint64>::min()};
  const bool isPost = data[0] & 1;
  const qint64 screenLeft = kScreenLefts[(data[0] >> 1) & 3];
  const QByteArray rest = fuzz::bytes(data + 1, size - 1);
  const qsizetype split = rest.indexOf('\n');
  const QByteArray query = split < 0 ? rest : rest.first(split);
  const QByteArray body = split < 0 ? QByteArray() : rest.mid(split + 1);

  const HTTP::Edges edges = HTTP::ReadEdges(query, body, isPost, screenLeft);
  // Left and right are distances: never negative, whatever was given.
  if ((edges.left && *edges.left < 0) || (edges.right && *edges.right < 0)) __builtin_trap();
  HTTP::HostIsLoopback(query);
  return 0;
}
