#include "library/LibraryServices.h"

LibraryServices& GetLibraryServices() {
    static LibraryServices services;
    return services;
}
