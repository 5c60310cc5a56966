/* A stand-in for the DuckDB runtime with the same exported names, for the binding's tests.
   Built twice: complete (every entry point; queries fail without a message when the SQL
   starts with "fail", cells are never NULL but have no text) and without
   duckdb_result_error, which the binding must refuse. */
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

typedef uint64_t idx_t;
typedef struct {
  idx_t columns;
  idx_t rows;
  idx_t changed;
  void* columnData;
  char* error;
  void* internal;
} fake_result;

int duckdb_open_ext(const char* path, void** database, void* config, char** error) {
  (void)path; (void)config; (void)error;
  *database = (void*)1;
  return 0;
}
void duckdb_close(void** database) { *database = 0; }
int duckdb_connect(void* database, void** connection) { (void)database; *connection = (void*)1; return 0; }
void duckdb_disconnect(void** connection) { *connection = 0; }
int duckdb_query(void* connection, const char* sql, fake_result* result) {
  (void)connection;
  result->rows = 1;
  result->columns = 1;
  return strncmp(sql, "fail", 4) == 0 ? 1 : 0;
}
void duckdb_destroy_result(fake_result* result) { result->rows = 0; }
idx_t duckdb_column_count(fake_result* result) { return result->columns; }
const char* duckdb_column_name(fake_result* result, idx_t column) { (void)result; (void)column; return "c"; }
idx_t duckdb_row_count(fake_result* result) { return result->rows; }
char* duckdb_value_varchar(fake_result* result, idx_t column, idx_t row) { (void)result; (void)column; (void)row; return 0; }
bool duckdb_value_is_null(fake_result* result, idx_t column, idx_t row) { (void)result; (void)column; (void)row; return false; }
int64_t duckdb_value_int64(fake_result* result, idx_t column, idx_t row) { (void)result; (void)column; (void)row; return 42; }
void duckdb_free(void* pointer) { (void)pointer; }
void duckdb_interrupt(void* connection) { (void)connection; }
#ifdef ZT_FAKE_COMPLETE
const char* duckdb_result_error(fake_result* result) { (void)result; return 0; }
#endif
