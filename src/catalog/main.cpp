// mcatalog: builds the catalog MAT of the current directory from its listing INDICE. It takes
// no arguments and asks nothing.
#include <cstdio>

#include "catalog/catalog.h"

int main() {
  return catalog::buildCatalog(stdout, stderr);
}
