#include "views/ViewServices.h"

ViewServices& GetViewServices() {
    static ViewServices services;
    return services;
}
