// The promotion tests' stock service on 127.0.0.1, built into this binary as
// well so the real program's Sound Library reads its catalogues from it (the
// loopback server under it comes with the shell tests).
#include "promo/stock/stock_server_helper.cpp"
