# Fails unless the products' folder holds exactly the products, nothing else (a host pointed at
# it, or scanning it recursively, must find only Cantorix's own binaries).
#   cmake -DDIR=<folder> "-DPRODUCTS=<name;name...>" -P check_products.cmake
file(GLOB present RELATIVE ${DIR} ${DIR}/*)
set(strays ${present})
list(REMOVE_ITEM strays ${PRODUCTS})
set(missing ${PRODUCTS})
list(REMOVE_ITEM missing ${present})
if(strays OR missing)
  message(FATAL_ERROR "${DIR}: not a product: [${strays}]; missing: [${missing}]")
endif()
message(STATUS "${DIR}: ${present}")
