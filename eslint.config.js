// The linter of the browser edition's JavaScript: the page's modules run in
// the browser, the server, the tests and the benchmarks under Node.js. The
// recommended rules, and a few that keep the code as plain as the C++:
// modules only, no globals but the page's documented hook.
import js from '@eslint/js';
import globals from 'globals';

export default [
  {
    ignores: ['**/node_modules/', 'build*/', 'src/web/page/hiddenverse.js'],
  },
  js.configs.recommended,
  {
    files: ['src/web/**/*.js', 'src/web/**/*.mjs', 'tests/web/**/*.mjs', 'bench/web/**/*.mjs'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module' },
    rules: {
      eqeqeq: ['error', 'always'],
      'no-var': 'error',
      'prefer-const': 'error',
      'no-implicit-globals': 'error',
      'no-shadow': 'error',
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none' }],
      'no-console': 'off',
    },
  },
  {
    files: ['src/web/page/**/*.js'],
    languageOptions: { globals: globals.browser },
  },
  {
    // The service worker is a classic script of its own global scope.
    files: ['src/web/page/service_worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    files: ['src/web/*.mjs'],
    languageOptions: { globals: globals.node },
  },
  {
    // The tests and benchmarks run under Node.js and hand functions to the
    // page, which run there.
    files: ['tests/web/**/*.mjs', 'bench/web/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
