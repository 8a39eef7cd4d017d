// Wraps scripts for the top document only, file by file: top_frame_script <in> <out> ...
// Each input is a UTF-8 script; each output its wrapped text in UTF-8. The wrapped texts are
// then run by top_frame_only_check.js, in a document that is the top one and in a frame.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "win/call_bridge_win.h"
#include "win/com_win.h"
#include "win/text_win.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << "usage: top_frame_script <in> <out> [<in> <out>...]\n";
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(argv[i + 1], std::ios::binary);
    out << webshell::win::utf8(webshell::win::top_frame_only(script));
    if (!in || !out) {
      std::cerr << "top_frame_script: cannot read " << argv[i] << " or write " << argv[i + 1]
                << '\n';
      return 1;
    }
  }
  return 0;
}
