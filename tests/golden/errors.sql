-- Failures print their SQLSTATE, Oracle error number and message on
-- standard error; the session goes on and exits with status 1.
create table accounts (id number(4) primary key, owner varchar2(10) not null, balance number(8,2));
insert into accounts values (1, 'ann', 100.5);
-- primary key
insert into accounts values (1, 'bob', 7);
-- NOT NULL
insert into accounts values (2, null, 7);
-- longer than the column
insert into accounts values (3, 'a name too long', 7);
-- more digits than the column's precision
insert into accounts values (123456, 'carl', 1);
-- no such table
select * from no_such_table;
-- syntax
selec * from accounts;
-- name already used
create table accounts (id number);
-- a parameter marker that the host does not bind
select ? from dual;
select id, owner, balance from accounts;
-- an unterminated literal never ends the statement: it is not run
select 'abc from accounts;
