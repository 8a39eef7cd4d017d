/* Stand-in for an outside program in the Windows tests, like tests/recorders/record.py: each
 * run appends {"event": "start", "prog": ..., "argv": [...]} and then {"event": "exit"} as
 * JSON lines to the file that ORLIX_RECORD_LOG names. The arguments come from the command line
 * as CommandLineToArgvW reads it, so a test sees what the quoting gave. */
#include <windows.h>

#include <shellapi.h> /* after windows.h, which it needs */

#include <stdio.h>
#include <wchar.h>

static void put_json_string(FILE* out, const wchar_t* text) {
  fputc('"', out);
  for (; *text; ++text) {
    const wchar_t c = *text;
    if (c == L'"' || c == L'\\') {
      fputc('\\', out);
      fputc((int)c, out);
    } else if (c < 0x20 || c > 0x7e) {
      fprintf(out, "\\u%04x", (unsigned)c);
    } else {
      fputc((int)c, out);
    }
  }
  fputc('"', out);
}

int wmain(void) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const wchar_t* log = _wgetenv(L"ORLIX_RECORD_LOG");
  if (!argv || !log) return 2;
  FILE* out = _wfopen(log, L"ab");
  if (!out) return 2;
  const wchar_t* prog = argv[0];
  for (const wchar_t* p = argv[0]; *p; ++p)
    if (*p == L'\\' || *p == L'/') prog = p + 1;
  fputs("{\"event\": \"start\", \"prog\": ", out);
  put_json_string(out, prog);
  fputs(", \"argv\": [", out);
  for (int i = 1; i < argc; ++i) {
    if (i > 1) fputs(", ", out);
    put_json_string(out, argv[i]);
  }
  fputs("]}\n{\"event\": \"exit\"}\n", out);
  fclose(out);
  return 0;
}
