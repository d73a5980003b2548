-- A tour of the Oracle driver through kxsql, written for a fresh database
-- file: tables with Oracle types, a join, an aggregate, dates in the
-- session's date format, COMMIT and ROLLBACK, and one failing statement.
--
--   scripts/demo.sh                       (builds, then runs this file)
--   build/bin/kxsql --echo -s demo.db examples/demo.sql

create table departments (
  dept_id   number(4)     primary key,
  name      varchar2(30)  not null,
  location  char(10)
);

create table employees (
  emp_id    number(6)     primary key,
  name      varchar2(40)  not null,
  dept_id   number(4)     references departments (dept_id),
  salary    number(9,2),
  hired     date
);

insert into departments values (10, 'Accounting', 'Zurich');
insert into departments values (20, 'Research', 'Geneva');
insert into departments values (30, 'Sales', 'Basel');
insert into departments values (40, 'Operations', null);

-- Dates are written in the session's format (default yyyy-mm-dd hh24:mi:ss)
-- or through TO_DATE with a format of their own.
insert into employees values (1001, 'Ada Byron', 20, 8250.5, '2019-03-01 09:00:00');
insert into employees values (1002, 'Alan Turing', 20, 7900, '2020-11-16 08:30:00');
insert into employees values (1003, 'Grace Hopper', 10, 6120.25, to_date('12.06.2018', 'DD.MM.YYYY'));
insert into employees values (1004, 'Edsger Dijkstra', 30, 5400, '2021-01-04 10:15:00');
insert into employees values (1005, 'Barbara Liskov', 30, null, '2023-09-18 13:45:00');
commit;

-- A join: who works where.
select e.name, d.name as department, d.location, e.salary
  from employees e, departments d
 where d.dept_id = e.dept_id
 order by e.emp_id;

-- An aggregate per department; departments without staff count 0.
select d.name, count(e.emp_id) as staff, sum(e.salary) as payroll, max(e.salary) as top_salary
  from departments d left join employees e on e.dept_id = d.dept_id
 group by d.name
 order by d.name;

-- Dates come back in the session's date format; TO_CHAR picks another.
select name, hired, to_char(hired, 'DD.MM.YYYY') as hired_on
  from employees
 order by hired;

-- Work that is rolled back leaves no trace.
update employees set salary = salary * 2 where dept_id = 20;
select name, salary from employees where dept_id = 20 order by emp_id;
rollback;
select name, salary from employees where dept_id = 20 order by emp_id;

-- The one intended failure: a department number that is taken (SQLSTATE 23000).
insert into departments values (10, 'Duplicate', 'Nowhere');
